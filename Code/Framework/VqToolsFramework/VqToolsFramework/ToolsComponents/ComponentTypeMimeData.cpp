/*
 * Passes class records through mime data as raw addresses: Create writes a count followed by that
 * many 64-bit pointers, and Get reads them back. An address means something only in the process
 * that wrote it, so Get compares each one with the records the serialize context lists now,
 * without dereferencing it. One unknown address rejects the whole payload.
 */
#include <VqToolsFramework/ToolsComponents/ComponentTypeMimeData.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>

#include <QByteArray>
#include <QDataStream>
#include <QMimeData>

#include <unordered_set>

namespace VqToolsFramework
{
    namespace
    {
        // Bytes in the stream for the count and for each address alike, since both are 64-bit
        // integers.
        constexpr qint64 EntrySize = 8;

        //! Every class record the process-wide serialize context holds.
        std::unordered_set<quint64> KnownClassRecords()
        {
            std::unordered_set<quint64> known;
            VQ::SerializeContext* serializeContext = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
            if (serializeContext)
            {
                serializeContext->EnumerateAll(
                    [&known](const VQ::Serialize::ClassData* classData, const VQ::Uuid&)
                    {
                        known.insert(reinterpret_cast<quintptr>(classData));
                        return true;
                    },
                    true);
            }
            // Without a serialize context the set stays empty, so Get finds no address it can
            // accept.
            return known;
        }
    } // namespace

    QString ComponentTypeMimeData::GetMimeType()
    {
        return QStringLiteral("application/x-vantor-zeno-editorcomponenttypes");
    }

    VQStd::unique_ptr<QMimeData> ComponentTypeMimeData::Create(const ClassDataContainer& container)
    {
        auto mimeData = std::make_unique<QMimeData>();
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // Counted ahead of writing because null entries are skipped: three entries with one null
        // give a count of 2 and 24 bytes.
        qint64 count = 0;
        for (const VQ::Serialize::ClassData* classData : container)
        {
            if (classData)
            {
                ++count;
            }
            else
            {
                VQ_Assert(false, "null class type provided as input to ComponentMimeData::Create");
            }
        }
        stream << count;
        for (const VQ::Serialize::ClassData* classData : container)
        {
            if (classData)
            {
                stream << quint64(reinterpret_cast<quintptr>(classData));
            }
        }
        mimeData->setData(GetMimeType(), bytes);
        return mimeData;
    }

    bool ComponentTypeMimeData::Get(const QMimeData* mimeData, ClassDataContainer& container)
    {
        if (!mimeData || !mimeData->hasFormat(GetMimeType()))
        {
            return false;
        }
        // From here on a false return leaves the container empty; without the format it keeps its
        // contents.
        container.clear();
        const QByteArray bytes = mimeData->data(GetMimeType());
        QDataStream stream(bytes);
        qint64 count = 0;
        stream >> count;
        // Dividing the size instead of multiplying the count keeps a huge count from overflowing:
        // 24 bytes allow (24 - 8) / 8 = 2 addresses.
        if (stream.status() != QDataStream::Ok || count < 0 || count > (bytes.size() - EntrySize) / EntrySize)
        {
            return false;
        }
        const std::unordered_set<quint64> known = KnownClassRecords();
        for (qint64 i = 0; i < count; ++i)
        {
            quint64 address = 0;
            stream >> address;
            if (known.count(address) == 0)
            {
                container.clear();
                return false;
            }
            container.push_back(reinterpret_cast<const VQ::Serialize::ClassData*>(static_cast<quintptr>(address)));
        }
        // A count of 0 passes the checks above but still yields false.
        return !container.empty();
    }
} // namespace VqToolsFramework
