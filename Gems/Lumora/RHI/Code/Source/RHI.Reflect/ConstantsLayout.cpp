/*
 * Collects the constants of a shader's inline constant block and makes them available by name or
 * index. Inputs are added first, then Finalize builds the name map, the block size and the hash in
 * one pass, and the lookups rely on that result. If Finalize fails while building, the layout is
 * emptied, so the inputs must be added again before another try.
 */
#include <Lumora/RHI.Reflect/ConstantsLayout.h>
#include <Lumora/RHI.Reflect/NameIdReflectionMapReflect.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <string>

namespace VQ::RHI
{
    void ConstantsLayout::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ConstantsLayout>()
                ->Version(1)
                ->Field("m_inputs", &ConstantsLayout::m_inputs)
                ->Field("m_idReflection", &ConstantsLayout::m_idReflection)
                ->Field("m_sizeInBytes", &ConstantsLayout::m_sizeInBytes)
                ->Field("m_hash", &ConstantsLayout::m_hash);
        }
        // Runs outside the check because the map's Reflect takes the context itself, as this one
        // does.
        NameIdReflectionMap<ShaderInputConstantIndex>::Reflect(context);
    }

    VQStd::intrusive_ptr<ConstantsLayout> ConstantsLayout::Create()
    {
        return VQStd::intrusive_ptr<ConstantsLayout>(new ConstantsLayout());
    }

    // Only appends. A duplicate name or a bad range goes unnoticed until Finalize, and the name
    // map, size and hash do not change here.
    void ConstantsLayout::AddShaderInput(const ShaderInputConstantDescriptor& descriptor)
    {
        m_inputs.push_back(descriptor);
    }

    void ConstantsLayout::Clear()
    {
        m_inputs.clear();
        m_idReflection.Clear();
        m_sizeInBytes = 0;
        // Finalize starts its hash from 0, so the reset uses the InvalidHash marker instead of 0.
        m_hash = InvalidHash;
    }

    // Returns true once the map, size and hash describe the inputs. A refused repeat call leaves
    // the layout intact, while the later failures clear it, inputs included.
    bool ConstantsLayout::Finalize()
    {
        // A finalized layout is shared read-only by the layouts that own it: a redundant call must not wipe it
        // under them, so it is refused and the layout stays as it was.
        if (IsFinalized() && !m_idReflection.IsEmpty())
        {
            VQ_Error("ConstantsLayout", false, "The constants layout is already finalized.");
            return false;
        }
        m_hash = 0;
        uint32_t sizeInBytes = 0;
        for (std::size_t i = 0; i < m_inputs.size(); ++i)
        {
            const ShaderInputConstantDescriptor& input = m_inputs[i];
            // The index is the input's position in m_inputs, which ties the map to the order of
            // the AddShaderInput calls. A name the map rejects fails the whole layout.
            if (!m_idReflection.Insert(input.m_name, ShaderInputConstantIndex(i)))
            {
                Clear();
                return false;
            }
            // The block size is 32-bit: an end past it would wrap to a small size the constant does not fit in.
            if (input.m_constantByteCount > 0xFFFFFFFFu - input.m_constantByteOffset)
            {
                VQ_Error("ConstantsLayout", false, "Constant '%s' ends past the 32-bit byte range.", input.m_name.GetCStr());
                Clear();
                return false;
            }
            // The size is the furthest end, not the sum, so gaps count and the order of inputs
            // does not matter: constants at [0,16) and [32,44) give 44. The check above keeps this
            // addition from wrapping.
            sizeInBytes = std::max(sizeInBytes, input.m_constantByteOffset + input.m_constantByteCount);
            // Chained in input order, so the same constants added in another order are hashed as a
            // different sequence.
            m_hash = HashBytesOf(input.GetHash(0), m_hash);
        }
        m_sizeInBytes = sizeInBytes;
        if (!ValidateConstantInputs())
        {
            Clear();
            return false;
        }
        return true;
    }

    // Catches named constants that take up no bytes at all. A layout without constants may have
    // size 0, and with validation disabled the result is true for any layout.
    bool ConstantsLayout::ValidateConstantInputs() const
    {
        if (Validation::s_isEnabled && m_sizeInBytes == 0 && !m_idReflection.IsEmpty())
        {
            VQ_Assert(false, "Constants size is not valid.");
            // The condition above established that the map is not empty, so this returns false.
            return m_idReflection.IsEmpty();
        }
        return true;
    }

    ShaderInputConstantIndex ConstantsLayout::FindShaderInputIndex(const VQ::Name& name) const
    {
        // A stored layout is read back as it was written: a position past its constants, or at another constant,
        // would have a value written outside the constant data or over another constant's bytes.
        const ShaderInputConstantIndex index = m_idReflection.Find(name);
        // The bounds test comes before the array access, and the name comparison confirms that the
        // map and the inputs agree. If any test fails, the caller gets a default index and has to
        // check it.
        return index.IsValid() && index.GetIndex() < m_inputs.size() && m_inputs[index.GetIndex()].m_name == name
            ? index
            : ShaderInputConstantIndex();
    }

    // An index at or past the end gives a shared default descriptor instead of a failure, so the
    // returned reference is valid either way. A reference into m_inputs lasts until the inputs
    // change.
    const ShaderInputConstantDescriptor& ConstantsLayout::GetShaderInput(ShaderInputConstantIndex index) const
    {
        if (index.GetIndex() < m_inputs.size())
        {
            return m_inputs[index.GetIndex()];
        }
        static const ShaderInputConstantDescriptor s_nullInput;
        return s_nullInput;
    }

    // The second value is the end, not the length: offset 16 and 12 bytes give 16 and 28. An index
    // out of range gives the interval of the default descriptor.
    Interval ConstantsLayout::GetInterval(ShaderInputConstantIndex index) const
    {
        const ShaderInputConstantDescriptor& input = GetShaderInput(index);
        return Interval(input.m_constantByteOffset, input.m_constantByteOffset + input.m_constantByteCount);
    }

    // With validation disabled this returns true even for an index out of range, so it does not
    // replace a bounds check.
    bool ConstantsLayout::ValidateAccess(ShaderInputConstantIndex index) const
    {
        if (Validation::s_isEnabled && index.GetIndex() >= m_inputs.size())
        {
            VQ_Assert(false, "Inline Constant Input index '%d' out of range [0,%d).", static_cast<int>(index.GetIndex()),
                static_cast<int>(m_inputs.size()));
            return false;
        }
        return true;
    }

    // Indices out of range are skipped, and a separator follows each printed name, the last one
    // too: "a - b - ".
    void ConstantsLayout::DebugPrintNames(std::span<const ShaderInputConstantIndex> indices) const
    {
        std::string text;
        for (ShaderInputConstantIndex index : indices)
        {
            if (index.GetIndex() < m_inputs.size())
            {
                text += m_inputs[index.GetIndex()].m_name.GetCStr();
                text += " - ";
            }
        }
        // The text is passed as an argument, so a percent sign in a name is not read as a format
        // directive.
        VQ_Printf("RHI", "%s", text.c_str());
    }
} // namespace VQ::RHI
