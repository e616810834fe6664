// TForm3, the splash screen. For now the borderless window alone: its artwork, its timer and
// the loading of the stored settings come with the settings store.
#pragma once

#include <QWidget>

class TForm3 : public QWidget {
    Q_OBJECT

public:
    explicit TForm3(QWidget* Parent = nullptr);
};
