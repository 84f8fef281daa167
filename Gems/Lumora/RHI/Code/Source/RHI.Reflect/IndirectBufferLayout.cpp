/*
 * Builds and checks the description of one indirect command sequence. Commands are appended
 * through AddIndirectCommand, then Finalize walks them in order and derives the layout type, a map
 * from command hash to position, and a hash over the whole. GetCommands and FindCommandIndex read
 * the result. The checks on commands and state depend on Validation::s_isEnabled: with it off,
 * commands are appended unchecked and a second type replaces the first.
 */
#include <Lumora/RHI.Reflect/HandleReflect.h>
#include <Lumora/RHI.Reflect/IndirectBufferLayout.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void IndirectBufferViewArguments::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<IndirectBufferViewArguments>()->Version(0)->Field("m_slot", &IndirectBufferViewArguments::m_slot);
        }
    }

    void IndirectCommandDescriptor::Reflect(VQ::ReflectContext* context)
    {
        // Both types used by the fields below are registered ahead of the class that holds them.
        IndirectCommandIndex::Reflect(context);
        IndirectBufferViewArguments::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<IndirectCommandDescriptor>()
                ->Version(0)
                ->Field("m_type", &IndirectCommandDescriptor::m_type)
                ->Field("m_vertexBufferArgs", &IndirectCommandDescriptor::m_vertexBufferArgs);
        }
    }

    HashValue64 IndirectCommandDescriptor::GetHash(HashValue64 seed) const
    {
        // The raw bytes of the whole object are hashed, m_vertexBufferArgs included whatever the
        // command type. A change to the members therefore changes the hashes, and with them the
        // keys kept in stored layouts.
        return TypeHash64(reinterpret_cast<const u8*>(this), sizeof(IndirectCommandDescriptor), seed);
    }

    void IndirectBufferLayout::Reflect(VQ::ReflectContext* context)
    {
        IndirectCommandDescriptor::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The map, type and hash are stored next to the commands, so a layout read back can
            // answer FindCommandIndex without another Finalize.
            serializeContext->Class<IndirectBufferLayout>()
                ->Version(0)
                ->Field("m_commands", &IndirectBufferLayout::m_commands)
                ->Field("m_idReflectionForCommands", &IndirectBufferLayout::m_idReflectionForCommands)
                ->Field("m_type", &IndirectBufferLayout::m_type)
                ->Field("m_hash", &IndirectBufferLayout::m_hash);
        }
    }

    bool IndirectBufferLayout::AddIndirectCommand(const IndirectCommandDescriptor& command)
    {
        if (!ValidateCommand(command))
        {
            return false;
        }
        m_commands.push_back(command);
        return true;
    }

    // A vertex buffer view for slot 0 followed by Draw gives the type LinearDraw and map entries
    // for positions 0 and 1. Draw followed by Dispatch is refused at the second command while
    // validation is on.
    bool IndirectBufferLayout::Finalize()
    {
        if (Validation::s_isEnabled && IsFinalized())
        {
            VQ_Assert(false, "IndirectBufferLayout cannot be finalized when calling this method.");
            return false;
        }
        // A refused layout must not count as finalised: a writer would take it, and no command could be added to
        // complete it.
        const auto refuse = [this]()
        {
            m_type = IndirectBufferLayoutType::Undefined;
            m_hash = 0;
            m_idReflectionForCommands.clear();
            return false;
        };
        // SetType refuses a type while another is set, and the hash chain and the map must start
        // empty, so all three are reset before the loop.
        m_type = IndirectBufferLayoutType::Undefined;
        m_hash = 0;
        m_idReflectionForCommands.clear();
        for (std::size_t i = 0; i < m_commands.size(); ++i)
        {
            const HashValue64 commandHash = m_commands[i].GetHash(0);
            // Each command hash is chained onto the result so far, so the order of commands
            // counts. The same hash, taken with seed 0, is the map key; FindCommandIndex has to
            // use that seed too or its lookups would miss.
            m_hash = HashBytesOf(commandHash, m_hash);
            m_idReflectionForCommands[commandHash] = IndirectCommandIndex(i);
            bool typeSet = true;
            switch (m_commands[i].m_type)
            {
            case IndirectCommandType::Draw:
                typeSet = SetType(IndirectBufferLayoutType::LinearDraw);
                break;
            case IndirectCommandType::DrawIndexed:
                typeSet = SetType(IndirectBufferLayoutType::IndexedDraw);
                break;
            case IndirectCommandType::Dispatch:
                typeSet = SetType(IndirectBufferLayoutType::Dispatch);
                break;
            case IndirectCommandType::DispatchRays:
                typeSet = SetType(IndirectBufferLayoutType::DispatchRays);
                break;
            // VertexBufferView and RootConstants end up here: they leave the layout type as it is.
            default:
                break;
            }
            if (!typeSet)
            {
                return refuse();
            }
        }
        m_hash = HashBytesOf(m_type, m_hash);
        // An empty layout, or one holding nothing but vertex buffer views, still has no type at
        // this point. Validation refuses it; without validation it is accepted as Undefined.
        if (Validation::s_isEnabled && m_type == IndirectBufferLayoutType::Undefined)
        {
            VQ_Assert(false, "Missing Draw, DrawIndexed or Dispatch command in the layout.");
            return refuse();
        }
        return true;
    }

    // The span looks into m_commands without copying it, so it holds until the commands change or
    // the layout is destroyed. Under validation, an unfinalized layout asserts and yields an empty
    // span.
    std::span<const IndirectCommandDescriptor> IndirectBufferLayout::GetCommands() const
    {
        if (!ValidateFinalizeState(ValidateFinalizeStateExpect::Finalized))
        {
            return {};
        }
        return m_commands;
    }

    // The seed has no effect: the result is the value stored by Finalize, which is 0 after a
    // refusal.
    HashValue64 IndirectBufferLayout::GetHash([[maybe_unused]] HashValue64 seed) const
    {
        return m_hash;
    }

    // Finds the position by hash, then confirms it against the command itself. The slot must match
    // even for types other than VertexBufferView. A miss returns a default-constructed index.
    IndirectCommandIndex IndirectBufferLayout::FindCommandIndex(const IndirectCommandDescriptor& command) const
    {
        const auto found = m_idReflectionForCommands.find(command.GetHash(0));
        if (found == m_idReflectionForCommands.end() || found->second.IsNull())
        {
            return IndirectCommandIndex();
        }
        // A stored layout is read back as it was written: a position past its commands, or at another command, would
        // have that command's arguments written where the layout has none or has something else.
        const uint32_t index = found->second.GetIndex();
        if (index >= m_commands.size() || m_commands[index].m_type != command.m_type ||
            m_commands[index].m_vertexBufferArgs.m_slot != command.m_vertexBufferArgs.m_slot)
        {
            return IndirectCommandIndex();
        }
        return found->second;
    }

    bool IndirectBufferLayout::ValidateCommand(const IndirectCommandDescriptor& command) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        if (IsFinalized())
        {
            VQ_Assert(false, "Layout already finalized");
            return false;
        }
        // The bound is the enumerator RootConstants: a command type numbered above it is refused
        // until this line is changed.
        if (command.m_type > IndirectCommandType::RootConstants)
        {
            VQ_Assert(false, "Invalid command type %d.", static_cast<int>(command.m_type));
            return false;
        }
        // One command per type, except that vertex buffer views are told apart by slot: views for
        // slots 0 and 1 can stand together, while a second view for slot 0 or a second Draw is
        // refused.
        for (const IndirectCommandDescriptor& existing : m_commands)
        {
            if (existing.m_type == command.m_type &&
                (command.m_type != IndirectCommandType::VertexBufferView || existing.m_vertexBufferArgs.m_slot == command.m_vertexBufferArgs.m_slot))
            {
                VQ_Assert(false, "Duplicated command %d.", static_cast<int>(command.m_type));
                return false;
            }
        }
        return true;
    }

    bool IndirectBufferLayout::ValidateFinalizeState(ValidateFinalizeStateExpect expect) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        if (expect == ValidateFinalizeStateExpect::NotFinalized && IsFinalized())
        {
            VQ_Assert(false, "IndirectBufferLayout cannot be finalized when calling this method.");
            return false;
        }
        if (expect == ValidateFinalizeStateExpect::Finalized && !IsFinalized())
        {
            VQ_Assert(false, "IndirectBufferLayout must be finalized when calling this method.");
            return false;
        }
        return true;
    }

    bool IndirectBufferLayout::SetType(IndirectBufferLayoutType type)
    {
        // Under validation the first type stays and the caller gets false, which makes Finalize
        // refuse the whole layout.
        if (Validation::s_isEnabled && m_type != IndirectBufferLayoutType::Undefined)
        {
            VQ_Assert(false, "Trying to set a layout type (%d) when one is already set (%d)", static_cast<int>(type), static_cast<int>(m_type));
            return false;
        }
        m_type = type;
        return true;
    }
} // namespace VQ::RHI
