#pragma once
// Readers of the saved layout's string lists that refuse counts the remaining
// bytes cannot hold. Qt's own list reader reserves the stored count before the
// first element is read, so a damaged count in a host's settings would ask for
// gigabytes and end the program instead of failing the restore.

#include <QDataStream>
#include <QIODevice>
#include <QStringList>

namespace VqQtComponents::Internal
{
    //! Reads a count; false, with the stream marked corrupt, when the bytes left
    //! could not hold that many elements of at least minElementBytes each.
    inline bool ReadBoundedCount(QDataStream& in, quint32& count, qint64 minElementBytes)
    {
        in >> count;
        if (in.status() != QDataStream::Ok)
        {
            return false;
        }
        const qint64 left = in.device() ? in.device()->bytesAvailable() : 0;
        if (qint64(count) * minElementBytes > left)
        {
            in.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
        return true;
    }

    //! The same stored form as Qt's list writer: the count, then each string.
    inline QDataStream& ReadStringList(QDataStream& in, QStringList& list)
    {
        list.clear();
        quint32 count = 0;
        // Each stored string holds at least its 4-byte length.
        if (!ReadBoundedCount(in, count, 4))
        {
            return in;
        }
        list.reserve(int(count));
        for (quint32 i = 0; i < count; ++i)
        {
            QString text;
            in >> text;
            if (in.status() != QDataStream::Ok)
            {
                list.clear();
                return in;
            }
            list.append(text);
        }
        return in;
    }
} // namespace VqQtComponents::Internal
