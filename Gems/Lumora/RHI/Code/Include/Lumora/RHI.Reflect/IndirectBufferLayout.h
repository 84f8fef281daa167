#pragma once
// The commands of one sequence of an indirect buffer, in order: draws,
// dispatches and the state changes before them. Built command by command,
// then finalized: the layout's kind is derived from its draw or dispatch,
// each command's position is looked up by its hash, and the layout gets its
// own hash. Finalized exactly when the hash is not 0; immutable afterwards.

#include <Lumora/RHI.Reflect/Handle.h>

#include <VqCore/std/containers.h>

#include <span>

namespace VQ::RHI
{
    //! Stored as its number.
    enum class IndirectCommandType : uint32_t
    {
        Draw = 0,
        DrawIndexed,
        Dispatch,
        DispatchRays,
        VertexBufferView,
        IndexBufferView,
        RootConstants
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(IndirectCommandType, "IndirectCommandType")

    //! Stored as its number.
    enum class IndirectBufferLayoutType : uint8_t
    {
        Undefined = 0,
        LinearDraw,
        IndexedDraw,
        Dispatch,
        DispatchRays
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(IndirectBufferLayoutType, "IndirectBufferLayoutType")

    struct IndirectBufferViewArguments
    {
        VQ_TYPE_INFO(IndirectBufferViewArguments, "{C929045D-739C-4E9C-9C4E-1945E0C9FF2D}")
        static void Reflect(VQ::ReflectContext* context);

        uint32_t m_slot = 0; //!< the vertex input slot
    };

    struct IndirectCommandDescriptor
    {
        VQ_TYPE_INFO(IndirectCommandDescriptor, "{A5A7351F-A86A-42FC-BE90-39DBDA8EAAA5}")
        //! The index handle and the view arguments first.
        static void Reflect(VQ::ReflectContext* context);

        IndirectCommandDescriptor() = default;
        IndirectCommandDescriptor(IndirectCommandType type, IndirectBufferViewArguments vertexBufferArgs = {})
            : m_type(type)
            , m_vertexBufferArgs(vertexBufferArgs)
        {
        }

        HashValue64 GetHash(HashValue64 seed = 0) const;

        IndirectCommandType m_type = IndirectCommandType::Draw;
        IndirectBufferViewArguments m_vertexBufferArgs; //!< meaningful for VertexBufferView only
    };
    static_assert(sizeof(IndirectCommandDescriptor) == 8, "the hash reads the descriptor's bytes");

    using IndirectCommandIndex = Handle<uint32_t, IndirectCommandDescriptor>;

    class IndirectBufferLayout
    {
    public:
        VQ_TYPE_INFO(IndirectBufferLayout, "{1D9A08FE-0C13-4AB4-9556-ECE97A27F42D}")
        static void Reflect(VQ::ReflectContext* context);

        enum class ValidateFinalizeStateExpect : uint32_t
        {
            NotFinalized = 0,
            Finalized
        };

        //! Refused, with validation on, on a finalized layout, an unknown type or a duplicated command.
        bool AddIndirectCommand(const IndirectCommandDescriptor& command);
        bool Finalize();
        bool IsFinalized() const { return m_hash != 0; }

        //! With validation on, empty for a layout that is not finalized.
        std::span<const IndirectCommandDescriptor> GetCommands() const;
        IndirectBufferLayoutType GetType() const { return m_type; }
        HashValue64 GetHash(HashValue64 seed = 0) const;
        //! The command's position; null when absent or before finalizing.
        IndirectCommandIndex FindCommandIndex(const IndirectCommandDescriptor& command) const;

    protected:
        bool ValidateCommand(const IndirectCommandDescriptor& command) const;
        bool ValidateFinalizeState(ValidateFinalizeStateExpect expect) const;
        bool SetType(IndirectBufferLayoutType type);

    private:
        VQStd::vector<IndirectCommandDescriptor> m_commands;
        VQStd::unordered_map<HashValue64, IndirectCommandIndex> m_idReflectionForCommands;
        IndirectBufferLayoutType m_type = IndirectBufferLayoutType::Undefined;
        HashValue64 m_hash = 0;
    };
} // namespace VQ::RHI
