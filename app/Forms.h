// The program's lasting windows, created in start-up order and wired together, all hidden.
#pragma once

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/Unit3.h"
#include "app/Unit4.h"
#include "app/Unit5.h"
#include "app/Unit6.h"

#include <memory>

struct TForms {
    TForms();

    // The first window created is the main window; the others belong to it, so they stay above
    // it although it is always on top. Declared in creation order, so they go before it.
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm2> Form2;
    std::unique_ptr<TForm4> Form4;
    std::unique_ptr<TForm5> Form5;
    std::unique_ptr<TForm6> Form6;
};

// Start-up once the windows exist: the splash screen, modal until its timer closes it (it loads
// the stored settings meanwhile) and then freed; only then the main window. The Files named on
// the command line are taken once the event loop runs with the main window on screen: one file
// without a direction is selected, any other are a run of files (TForm1::RunFiles), or with
// Upgrade, an upgrade (TForm1::UpgradeFiles).
void ShowSplashThenMainWindow(TForms& Forms, int SplashInterval = TForm3::DefaultInterval,
                              const QStringList& Files = {}, TRunDirection Direction = TRunDirection::ByName,
                              bool Upgrade = false);

// The application title: it captions the main window and every message box.
inline constexpr const char* VeltraneTitle = "Veltrane ver 1.0";
