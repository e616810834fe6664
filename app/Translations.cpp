#include "app/Translations.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QStyle>
#include <QTranslator>

#include <algorithm>

namespace {

int Installed = 0;  // catalogues of ours installed now

// The width that shows Widget's text whole; 0 for widgets without one.
int TextWidth(const QWidget& Widget)
{
    if (const auto* Button = qobject_cast<const QPushButton*>(&Widget)) {
        // A push button's size hint has a minimum width of its own; only the text counts here.
        const QStyle* Style = Button->style();
        const int Icon = Button->icon().isNull() ? 0 : Button->iconSize().width() + 4;
        return Button->fontMetrics().horizontalAdvance(QString(Button->text()).remove('&')) + Icon +
               2 * (Style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, Button) +
                    Style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, Button));
    }
    if (qobject_cast<const QCheckBox*>(&Widget) || qobject_cast<const QComboBox*>(&Widget))
        return Widget.sizeHint().width();
    if (const auto* Label = qobject_cast<const QLabel*>(&Widget); Label && !Label->text().isEmpty() &&
                                                                  !Label->wordWrap())
        return Label->sizeHint().width();
    return 0;
}

bool SameRow(const QWidget& A, const QWidget& B)
{
    return A.y() < B.y() + B.height() && B.y() < A.y() + A.height();
}

}  // namespace

QString TTranslations::Folder() { return QStringLiteral(":/veltrane/translations"); }

TTranslations::TTranslations(const QLocale& Locale)
    : Window(std::make_unique<QTranslator>()), Qt(std::make_unique<QTranslator>())
{
    for (QString Name : Locale.uiLanguages()) {
        Name.replace('-', '_');
        // English is the source text; a later language in the list must not win over it.
        if (Name == "C" || Name == "POSIX" || Name == "en" || Name.startsWith("en_"))
            break;
        // "de_DE" falls back to "veltrane_de"; "pt_BR" keeps its country.
        if (!Window->load("veltrane_" + Name, Folder()))
            continue;
        FLanguage = Window->language();
        QCoreApplication::installTranslator(Window.get());
        ++Installed;
        // Standard buttons and Qt's own dialogs, where Qt's catalogues are installed.
        if (Qt->load("qtbase_" + Name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(Qt.get());
        break;
    }
}

TTranslations::~TTranslations()
{
    if (FLanguage.isEmpty())
        return;
    if (!Qt->isEmpty())
        QCoreApplication::removeTranslator(Qt.get());
    QCoreApplication::removeTranslator(Window.get());
    --Installed;
}

bool TTranslations::Active() { return Installed > 0; }

void FitTranslatedTexts(QWidget& Window)
{
    if (!TTranslations::Active())
        return;
    const QList<QWidget*> Children = Window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    int Margin = Window.width();
    for (const QWidget* Child : Children)
        Margin = std::min(Margin, Window.width() - (Child->x() + Child->width()));
    Margin = std::max(Margin, 0);
    int Right = 0;
    for (QWidget* Child : Children) {
        const int Grow = TextWidth(*Child) - Child->width();
        if (Grow > 0) {
            for (QWidget* Other : Children)
                if (Other != Child && Other->x() >= Child->x() + Child->width() && SameRow(*Child, *Other))
                    Other->move(Other->x() + Grow, Other->y());
            Child->resize(Child->width() + Grow, Child->height());
        }
    }
    for (const QWidget* Child : Children)
        Right = std::max(Right, Child->x() + Child->width());
    if (Right + Margin > Window.width())
        Window.setFixedSize(Right + Margin, Window.height());
}
