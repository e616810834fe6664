// TForm5, the about box. For now the window alone: its artwork and the link to the maker's page
// come with the browser launcher.
#pragma once

#include <QWidget>

class TForm5 : public QWidget {
    Q_OBJECT

public:
    explicit TForm5(QWidget* Parent = nullptr);
};
