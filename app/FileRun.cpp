/*
 * Stands between the window and the run engine. Before a run it turns the chosen files into a
 * TRunRequest and lets PlanRun decide what becomes of each; afterwards it sorts the plan's items
 * by outcome into one plain text. Plan and outcomes are matched by index, so they must be in the
 * same order. Paths go to the engine as bytes in the system's file name encoding and are decoded
 * again for display.
 */
#include "app/FileRun.h"

#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>

std::string LocalPath(const QString& Path) { return QFile::encodeName(Path).toStdString(); }

// Meant for display: bytes that are invalid in the file name encoding may not survive the trip
// back through LocalPath.
QString ShownPath(const std::string& Path) { return QFile::decodeName(QByteArray::fromStdString(Path)); }

TRunPlan PlanWindowRun(const QStringList& Files, TRunDirection Direction, bool Upgrade)
{
    TRunRequest Request;
    for (const QString& File : Files)
        Request.Sources.push_back(LocalPath(File));
    Request.Placement = TPlacement::Beside;
    // An upgrade has to read the .vlq first, so it is planned as a decryption and the Direction
    // passed in is ignored.
    Request.Direction = Upgrade ? TRunDirection::Decrypt : Direction;
    // Age files are what an upgrade makes, so they are accepted as sources only when not
    // upgrading.
    Request.TakesAge = !Upgrade;
    Request.Upgrade = Upgrade;
    Request.Replace = TReplacePolicy::Ask;
    return PlanRun(Request);
}

namespace {

// Text and the system's reason for Error beside it, as the command line gives it.
QString WithReason(const QString& Text, int Error)
{
    // Zero means the system gave no reason, and the text stays without a colon; otherwise Error is
    // an errno value.
    return Error == 0 ? Text : Text + ": " + QString::fromLocal8Bit(std::strerror(Error));
}

// Why an item was not written, in the window's words.
QString Why(const TRunItem& Item, const TRunOutcome& Out, bool Upgrade)
{
    const QString Source = ShownPath(Item.Source), Target = ShownPath(Item.Target), Other = ShownPath(Out.Other);
    switch (Out.Why) {
    case TRefusal::Folder:
        return QCoreApplication::translate("RunSummary", "%1 is a folder; select the files in it").arg(Source);
    case TRefusal::NoVlqEnding:
        // The advice in the other wording, to choose an output by hand, belongs to decrypting, so
        // an upgrade gets a plain refusal.
        if (Upgrade)
            return QCoreApplication::translate("RunSummary", "%1 does not end in .vlq; not upgraded").arg(Source);
        return QCoreApplication::translate("RunSummary", "%1 does not end in .vlq or .age; select its output with Select Decryption File").arg(Source);
    case TRefusal::CannotOpen:
        return WithReason(QString::fromStdString(Format(Msg::FOpenError, Item.Source)), Out.Error);
    case TRefusal::TargetIsSource:
        return QCoreApplication::translate("RunSummary", "%1 would be written over %2, which is also in this run").arg(Source, Target);
    case TRefusal::SameTarget:
        return QCoreApplication::translate("RunSummary", "%1 would be made twice; %2 is left out").arg(Target, Source);
    case TRefusal::CaseCollision:
        return QCoreApplication::translate("RunSummary", "%1 would be made from both %2 and %3; %3 is left out").arg(Target, Other, Source);
    // Reasons without a wording of their own fall back on the message carried by the outcome.
    default:
        // The window has no way to force it; the command line has.
        if (Upgrade && Out.LooksScrambled)
            return QCoreApplication::translate("RunSummary", "%1; veltrane-cli upgrade --force upgrades it anyway").arg(QString::fromStdString(Out.Message));
        // Among many, a message that does not name its file ("wrong passphrase") gets its name.
        return WithReason((Out.NamesFile ? QString() : Source + ": ") + QString::fromStdString(Out.Message), Out.Error);
    }
}

}  // namespace

QString RunSummary(const TRunPlan& Items, const std::vector<TRunOutcome>& Outcomes, bool Cancelled,
                   const std::optional<TSyncLater::TFailure>& Unsynced, TRunWords Words)
{
    // Both upgrade wordings share every sentence but the heading over the finished files.
    const bool Upgrade = Words != TRunWords::Written;
    using TResult = TRunOutcome::TResult;
    QStringList Written, NotWritten, Skipped, NotRun;
    // Items beyond the end of Outcomes are described from the plan, so an empty Outcomes still
    // accounts for every item.
    for (size_t I = 0; I < Items.size(); ++I) {
        const TRunItem& Item = Items[I];
        // When nothing ran, the plan says what each is.
        const TRunOutcome Out = I < Outcomes.size() ? Outcomes[I] : PlannedOutcome(Item);
        switch (Out.Result) {
        case TResult::Written:
        case TResult::FolderMade:
            Written << "  " + ShownPath(Item.Target);
            break;
        case TResult::Refused:
        case TResult::Failed:
            NotWritten << "  " + Why(Item, Out, Upgrade);
            break;
        case TResult::Skipped:
            Skipped << "  " + ShownPath(Item.Target);
            break;
        case TResult::NotRun:
        // Listed by source, unlike written and skipped items, which are listed by target. An item
        // cancelled midway joins those never begun.
        case TResult::Cancelled:
            NotRun << "  " + ShownPath(Item.Source);
            break;
        }
    }
    QStringList Text;
    const int Total = static_cast<int>(Items.size());
    // translate fills %n from Total and picks the plural form, leaving %1 for arg: 2 written out
    // of 5 gives "2 of 5 files written." It stays the first line because MakeLongMessageBox shows
    // that line above the scrolling rest.
    Text << (Upgrade ? QCoreApplication::translate("RunSummary", "%1 of %n files upgraded.", nullptr, Total)
                     : QCoreApplication::translate("RunSummary", "%1 of %n files written.", nullptr, Total))
                .arg(Written.size());
    // A failed sync is a warning on top: the files concerned remain counted and listed as written.
    if (Unsynced)
        Text << WithReason(QCoreApplication::translate(
                               "RunSummary",
                               "The files written in %1 could not be synced, so they may not survive a crash")
                               .arg(ShownPath(Unsynced->Folder)),
                           Unsynced->Error);
    // The heading follows Words alone and speaks for the whole list below it.
    if (!Written.isEmpty())
        Text << (Words == TRunWords::Written    ? QCoreApplication::translate("RunSummary", "Written:")
                 : Words == TRunWords::Upgraded ? QCoreApplication::translate("RunSummary", "Upgraded, each checked:")
                                                : QCoreApplication::translate("RunSummary", "Upgraded, each checked, and its .vlq removed:"))
             << Written;
    if (!NotWritten.isEmpty())
        Text << (Upgrade ? QCoreApplication::translate("RunSummary", "Not upgraded:") : QCoreApplication::translate("RunSummary", "Not written:")) << NotWritten;
    if (!Skipped.isEmpty())
        Text << QCoreApplication::translate("RunSummary", "Skipped, as they exist already:") << Skipped;
    // Cancelled changes this heading and nothing else.
    if (!NotRun.isEmpty())
        Text << (Cancelled ? QCoreApplication::translate("RunSummary", "Cancelled before:") : QCoreApplication::translate("RunSummary", "Not started:")) << NotRun;
    return Text.join('\n');
}
