// TForm2, the options dialog. For now the window alone: its controls and the stored settings
// come with the settings store.
#pragma once

#include <QWidget>

class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* Parent = nullptr);
};
