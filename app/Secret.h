// Wiping the password where Qt holds it.
#pragma once

#include "platform/Wipe.h"

#include <QString>

// Overwrites the whole buffer of Text in place, then empties Text. A widget hands out its text as
// a shared reference to its own buffer; wiping through that reference wipes the widget's copy
// too, where a write through data() would detach and wipe only a fresh one.
inline void WipeBuffer(QString& Text)
{
    const QString::DataPointer& Buffer = Text.data_ptr();
    if (Buffer.isMutable()) {  // not the static data of an empty text or a literal
        QChar* Start = const_cast<QChar*>(Text.constData()) - Buffer.freeSpaceAtBegin();
        const qsizetype Count = Buffer.freeSpaceAtBegin() + Text.size() + Buffer.freeSpaceAtEnd();
        SecureZero(Start, static_cast<size_t>(Count) * sizeof(QChar));
    }
    Text.clear();
}
