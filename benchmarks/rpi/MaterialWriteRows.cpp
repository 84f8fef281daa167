// Typed writes into a material's property collection beside the same writes
// into a plain struct. The layout holds 32 float and 32 colour properties;
// 10^4 to 10^6 writes go to properties in a random order, each with a value
// that differs from the one stored, so that every write is a change (the
// collection checks the value's type against the property's descriptor,
// compares it with the stored one, stores it and marks the property dirty and
// overridden). The plain struct holds the same values in two arrays and
// stores each one. Both must end with the same values.

#include "RpiRows.h"

#include <Tests/RPI/MaterialPropertiesLayoutTester.h>

#include <Lumora/RPI.Public/Material/MaterialPropertyCollection.h>

#include <VqCore/Math/Color.h>

#include <random>
#include <string>
#include <vector>

namespace RpiBenchmark
{
    namespace
    {
        using namespace VQ::RPI;

        constexpr uint32_t PerType = 32;

        struct PlainMaterial
        {
            float m_floats[PerType] = {};
            VQ::Color m_colors[PerType];
        };

        struct Write
        {
            uint32_t m_slot; //!< below PerType: a float; from PerType on: a colour
            float m_value;
        };

        VQStd::intrusive_ptr<MaterialPropertiesLayout> MakeLayout(VQStd::vector<MaterialPropertyValue>& defaults)
        {
            std::vector<MaterialPropertyDescriptor> descriptors;
            for (uint32_t index = 0; index < PerType; ++index)
            {
                descriptors.push_back(MakeDescriptor(("float" + std::to_string(index)).c_str(), MaterialPropertyDataType::Float));
                defaults.push_back(MaterialPropertyValue(0.0f));
            }
            for (uint32_t index = 0; index < PerType; ++index)
            {
                descriptors.push_back(MakeDescriptor(("colour" + std::to_string(index)).c_str(), MaterialPropertyDataType::Color));
                defaults.push_back(MaterialPropertyValue(VQ::Color(0.0f, 0.0f, 0.0f, 1.0f)));
            }
            return MaterialPropertiesLayoutTester::Make(descriptors);
        }
    } // namespace

    void MaterialWriteRows(std::size_t writes, int rounds, Rows& rows)
    {
        VQStd::vector<MaterialPropertyValue> defaults;
        const VQStd::intrusive_ptr<MaterialPropertiesLayout> layout = MakeLayout(defaults);
        std::mt19937 random{ static_cast<unsigned>(writes) };
        std::uniform_int_distribution<uint32_t> slot(0, 2 * PerType - 1);
        std::vector<Write> sequence;
        sequence.reserve(writes);
        for (std::size_t index = 0; index < writes; ++index)
        {
            // Every value is new: no write is skipped as unchanged.
            sequence.push_back({ slot(random), static_cast<float>(index + 1) });
        }

        MaterialPropertyCollection collection;
        PlainMaterial plain;
        const auto prepare = [&]
        {
            if (!collection.Init(layout.get(), defaults))
            {
                Disagree("the collection refused its defaults\n");
            }
            plain = PlainMaterial{};
        };
        std::size_t changed = 0;
        const auto ours = [&]
        {
            changed = 0;
            for (const Write& write : sequence)
            {
                const bool change = write.m_slot < PerType
                    ? collection.SetPropertyValue(MaterialPropertyIndex(write.m_slot), write.m_value)
                    : collection.SetPropertyValue(MaterialPropertyIndex(write.m_slot), VQ::Color(write.m_value, write.m_value, write.m_value, 1.0f));
                changed += change;
            }
        };
        const auto peer = [&]
        {
            for (const Write& write : sequence)
            {
                if (write.m_slot < PerType)
                {
                    plain.m_floats[write.m_slot] = write.m_value;
                }
                else
                {
                    plain.m_colors[write.m_slot - PerType] = VQ::Color(write.m_value, write.m_value, write.m_value, 1.0f);
                }
            }
        };
        rows.push_back(VqBenchmark::TimeInTurn("float and colour writes", double(writes), rounds, prepare, { ours, peer }));

        VqBenchmark::RunOnceMore(prepare, ours);
        peer();
        if (changed != writes)
        {
            Disagree("%zu of %zu writes changed the collection\n", changed, writes);
        }
        for (uint32_t index = 0; index < PerType; ++index)
        {
            const float value = collection.GetPropertyValue<float>(MaterialPropertyIndex(index));
            const VQ::Color& color = collection.GetPropertyValue<VQ::Color>(MaterialPropertyIndex(PerType + index));
            if (value != plain.m_floats[index] || !(color == plain.m_colors[index]))
            {
                Disagree("property %u differs after %zu writes\n", index, writes);
            }
            g_sink += static_cast<std::size_t>(value);
        }
    }
} // namespace RpiBenchmark
