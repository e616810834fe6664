/*
 * Builds the lasting windows, connects them, and runs start-up in a fixed order: splash, main
 * window, then the files from the command line.
 */
#include "app/Forms.h"

TForms::TForms()
    : Form1(std::make_unique<TForm1>()),
      Form2(std::make_unique<TForm2>(Form1.get())),
      Form4(std::make_unique<TForm4>(Form1.get())),
      Form5(std::make_unique<TForm5>(Form1.get())),
      Form6(std::make_unique<TForm6>(Form1.get()))
{
    // Form1 gets plain pointers; TForms keeps ownership, so they are valid only while it lives.
    Form1->SetForms(Form2.get(), Form4.get(), Form5.get(), Form6.get());
    QObject::connect(Form4.get(), &TForm4::PasswordEntered, Form1.get(), &TForm1::SetPassword);
    QObject::connect(Form4.get(), &TForm4::PasswordKept, Form1.get(), &TForm1::PasswordKept);
    QObject::connect(Form4.get(), &TForm4::Closed, Form1.get(), &TForm1::PasswordDialogClosed);
}

void ShowSplashThenMainWindow(TForms& Forms, int SplashInterval, const QStringList& Files, TRunDirection Direction,
                              bool Upgrade)
{
    {
        // Freed when it closes, also when an exception passes.
        TForm3 Splash(*Forms.Form2, SplashInterval);
        // Blocks until the splash closes, so the main window appears after it.
        Splash.ShowModal();
    }
    Forms.Form1->show();
    // Upgrade is tested first, or a single file to upgrade would merely be selected.
    if (Upgrade)
        Forms.Form1->UpgradeFiles(Files);
    else if (Files.size() == 1 && Direction == TRunDirection::ByName)
        Forms.Form1->SelectFile(Files.front());
    else if (!Files.isEmpty())
        Forms.Form1->RunFiles(Files, Direction);
}
