// Placing the program's windows the way each one asks.
#pragma once

class QWidget;

// Moves Window so that its client area sits in the middle of the primary screen.
void CentreOnDesktop(QWidget& Window);
