#pragma once
// The window's words in the user's language: its own catalogue and Qt's, installed for as long
// as the object lives.
#include <QLocale>
#include <QString>

#include <memory>

class QTranslator;
class QWidget;

class TTranslations {
public:
    // The first of Locale's languages that is English or has a catalogue wins; none: English.
    explicit TTranslations(const QLocale& Locale = QLocale::system());
    ~TTranslations();
    TTranslations(const TTranslations&) = delete;
    TTranslations& operator=(const TTranslations&) = delete;

    // The catalogue's language as its file names it ("de", "pt_BR"); empty for English.
    const QString& Language() const { return FLanguage; }

    // Where the catalogues are: in the program's resources.
    static QString Folder();
    // Whether a catalogue is installed now: the windows speak another language than English.
    static bool Active();

private:
    std::unique_ptr<QTranslator> Window;
    std::unique_ptr<QTranslator> Qt;
    QString FLanguage;
};

// A window of fixed size whose translated texts would be cut: each button, box and label placed
// by hand is widened to its text (what lies right of it on its row moves along), and the window
// with them, keeping its right margin. English texts fit as drawn: nothing changes for them.
void FitTranslatedTexts(QWidget& Window);
