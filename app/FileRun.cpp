#include "app/FileRun.h"

#include "jobs/FileJobs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

QString Beside(const QString& Source, const QString& Name)
{
    const QFileInfo Info(Source);
    return Info.dir().filePath(Name);
}

// The same file for the run's purposes: the same path, or the same existing file.
QString Identity(const QString& Path)
{
    const QString Canonical = QFileInfo(Path).canonicalFilePath();
    return Canonical.isEmpty() ? QFileInfo(Path).absoluteFilePath() : Canonical;
}

}  // namespace

std::vector<TRunItem> PlanRun(const QStringList& Files, TRunDirection Direction)
{
    std::vector<TRunItem> Items;
    QSet<QString> Sources;
    for (const QString& File : Files)
        Sources.insert(Identity(File));
    QSet<QString> Targets;
    for (const QString& File : Files) {
        TRunItem Item;
        Item.Source = File;
        Item.Encrypt = Direction == TRunDirection::Encrypt ||
                       (Direction == TRunDirection::ByName && !File.endsWith(".vlq", Qt::CaseInsensitive));
        const QFileInfo Info(File);
        const std::string Name = QFile::encodeName(Info.fileName()).toStdString();
        const QString Target = QFile::decodeName(QByteArray::fromStdString(TargetName(Name, Item.Encrypt)));
        if (Info.isDir()) {
            Item.State = TRunItem::Refused;
            Item.Why = QStringLiteral("%1 is a folder; select the files in it").arg(File);
        } else if (Target.isEmpty()) {
            Item.State = TRunItem::Refused;
            Item.Why = QStringLiteral("%1 does not end in .vlq; select its output with Select Decryption File").arg(File);
        } else {
            Item.Target = Beside(File, Target);
            const QString Id = Identity(Item.Target);
            if (Sources.contains(Id)) {
                Item.State = TRunItem::Refused;
                Item.Why = QStringLiteral("%1 would be written over %2, which is also in this run").arg(File, Item.Target);
            } else if (Targets.contains(Id)) {
                Item.State = TRunItem::Refused;
                Item.Why = QStringLiteral("%1 would be made twice; %2 is left out").arg(Item.Target, File);
            } else {
                Targets.insert(Id);
            }
        }
        Items.push_back(Item);
    }
    return Items;
}

QString RunSummary(const std::vector<TRunItem>& Items, bool Cancelled)
{
    QStringList Written, NotWritten, Skipped, NotRun;
    for (const TRunItem& Item : Items) {
        switch (Item.State) {
        case TRunItem::Written:
            Written << "  " + Item.Target;
            break;
        case TRunItem::Refused:
        case TRunItem::Failed:
            NotWritten << "  " + Item.Why;
            break;
        case TRunItem::Skipped:
            Skipped << "  " + Item.Target;
            break;
        case TRunItem::Ready:
        case TRunItem::NotRun:
            NotRun << "  " + Item.Source;
            break;
        }
    }
    QStringList Text;
    Text << QStringLiteral("%1 of %2 files written.").arg(Written.size()).arg(Items.size());
    if (!Written.isEmpty())
        Text << "Written:" << Written;
    if (!NotWritten.isEmpty())
        Text << "Not written:" << NotWritten;
    if (!Skipped.isEmpty())
        Text << "Skipped, as they exist already:" << Skipped;
    if (!NotRun.isEmpty())
        Text << (Cancelled ? "Cancelled before:" : "Not started:") << NotRun;
    return Text.join('\n');
}
