/*
 * Pins down the byte layout used to pass a list of component classes through mime data: a signed
 * 64-bit count followed by one 64-bit address per class record. Because the entries are raw
 * addresses, reading must accept only those of records registered in the running process. The
 * tests build payloads by hand with the same layout, compare them with what Create writes, and
 * feed malformed ones to Get. A bad payload empties the output list, while a missing format leaves
 * it alone.
 */
#include <VqToolsFramework/ToolsComponents/ComponentTypeMimeData.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/RTTI/TypeInfo.h>

#include <QDataStream>
#include <QMimeData>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::ClassDataContainer;
    using VqToolsFramework::ComponentTypeMimeData;

    struct Wheel
    {
        VQ_TYPE_INFO(Wheel, "{3B0F5F0E-6F8C-4C1E-9A53-0C4E1D2B7A11}");
    };
    struct Axle
    {
        VQ_TYPE_INFO(Axle, "{8D2A3C4B-1E5F-4A6B-9C7D-2E3F4A5B6C7D}");
    };

    // The count is passed separately from the entries so that a case can make the two disagree.
    // Each value takes eight bytes, so three entries with their count give 32.
    QByteArray Payload(qint64 count, std::vector<quint64> entries)
    {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << count;
        for (quint64 entry : entries)
        {
            stream << entry;
        }
        return bytes;
    }

    class ComponentTypeMimeDataTest : public ::testing::Test
    {
    protected:
        ComponentTypeMimeDataTest()
        {
            m_application.Serialize().Class<Wheel>();
            m_application.Serialize().Class<Axle>();
            m_wheel = m_application.Serialize().FindClassData(VQ::VqTypeInfo<Wheel>::Uuid());
            m_axle = m_application.Serialize().FindClassData(VQ::VqTypeInfo<Axle>::Uuid());
        }
        // Widens the pointer to 64 bits, so an entry has the same size whatever the platform's
        // pointer size.
        quint64 Address(const VQ::Serialize::ClassData* classData) const { return reinterpret_cast<quintptr>(classData); }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        const VQ::Serialize::ClassData* m_wheel = nullptr;
        const VQ::Serialize::ClassData* m_axle = nullptr;
    };

    TEST_F(ComponentTypeMimeDataTest, TypesRoundTripInOrderWithRepeatsAndNullsAssertedAndSkipped)
    {
        ASSERT_NE(m_wheel, nullptr);
        ASSERT_NE(m_axle, nullptr);
        // Four inputs include one null, so the expected payload has a count of 3. The repeated
        // wheel is kept.
        auto mime = ComponentTypeMimeData::Create({ m_wheel, nullptr, m_axle, m_wheel });
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "null class type provided as input to ComponentMimeData::Create" });
        EXPECT_EQ(mime->data(ComponentTypeMimeData::GetMimeType()), Payload(3, { Address(m_wheel), Address(m_axle), Address(m_wheel) }));
        // Starts out non-empty to show that a successful read replaces the old content instead of
        // adding to it.
        ClassDataContainer read{ m_axle };
        EXPECT_TRUE(ComponentTypeMimeData::Get(mime.get(), read));
        EXPECT_EQ(read, (ClassDataContainer{ m_wheel, m_axle, m_wheel }));
    }

    TEST_F(ComponentTypeMimeDataTest, PayloadsThatNameAnythingButThisProcesssClassRecordsAreRejected)
    {
        struct Case
        {
            const char* what;
            QByteArray payload;
        };
        // The second case starts with a valid address, so one bad entry must reject the whole
        // list. A count of 3 with two entries needs 32 bytes but has 24. The huge count would
        // overflow if multiplied by the entry size, so it has to be checked against the payload
        // without that. The three-byte case passes its length explicitly, because the text would
        // otherwise end at its first zero byte.
        const Case cases[] = {
            { "no entries", Payload(0, {}) },
            { "address of no class record", Payload(2, { Address(m_wheel), Address(m_wheel) + 8 }) },
            { "null address", Payload(1, { 0 }) },
            { "negative count", Payload(-1, { Address(m_wheel) }) },
            { "count beyond the payload", Payload(3, { Address(m_wheel), Address(m_axle) }) },
            { "huge count", Payload(0x7FFFFFFFFFFFFFFF, { Address(m_wheel) }) },
            { "count cut short", QByteArray("\0\0\0", 3) },
            { "empty", QByteArray() },
        };
        for (const Case& c : cases)
        {
            QMimeData mime;
            mime.setData(ComponentTypeMimeData::GetMimeType(), c.payload);
            ClassDataContainer read{ m_axle };
            EXPECT_FALSE(ComponentTypeMimeData::Get(&mime, read)) << c.what;
            // An entry accepted before the bad one was met must not remain either.
            EXPECT_TRUE(read.empty()) << c.what;
        }
    }

    TEST_F(ComponentTypeMimeDataTest, WithoutTheFormatTheListIsLeftAlone)
    {
        QMimeData other;
        // The bytes would be valid under the right format name, so the name alone decides the
        // outcome here.
        other.setData("editor/entityidlist", Payload(1, { Address(m_wheel) }));
        // The casts give both elements one type, which the braced list needs for its element type
        // to be deduced.
        for (const QMimeData* mime : { static_cast<const QMimeData*>(nullptr), static_cast<const QMimeData*>(&other) })
        {
            ClassDataContainer read{ m_axle };
            EXPECT_FALSE(ComponentTypeMimeData::Get(mime, read));
            EXPECT_EQ(read, ClassDataContainer{ m_axle });
        }
    }
} // namespace
