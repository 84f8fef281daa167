#pragma once
// Edits of a document in the manner of JSON Patch: single operations (add,
// remove, replace, copy, move, test) addressed by paths, and patches, ordered
// lists of operations applied as one unit under a failure strategy. Both
// convert to and from their document form ("op", "path", "from", "value").

#include <VqCore/DOM/DomPath.h>
#include <VqCore/DOM/DomValue.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <deque>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <variant>

namespace VQ::Dom
{
    class PatchOperation;
    using PatchOutcome = VQ::Outcome<void, VQStd::string>;
    //! What undoes an operation, in application order; at most two operations.
    using InverseOperationList = VQStd::vector<PatchOperation>;

    class PatchOperation
    {
    public:
        enum class Type : u32
        {
            Add = 0,
            Remove = 1,
            Replace = 2,
            Copy = 3,
            Move = 4,
            Test = 5,
        };

        enum ExistenceCheckFlags : u8
        {
            ParentMustExist = 0, //!< the container must exist; an index must address an element
            PathMustExist = 1, //!< a final key must exist as well
            AllowInsertPosition = 2, //!< a final end-of-array entry or index at the count is allowed
        };

        //! The container that holds the addressed entry, and a copy of that entry.
        struct PathContext
        {
            Value& m_container;
            PathEntry m_entry;
            //! Owns the container when the path was empty.
            std::unique_ptr<Value> m_ownedContainer;
        };

        PatchOperation() = default;
        PatchOperation(Path destinationPath, Type type, Value value);
        PatchOperation(Path destinationPath, Type type, Path sourcePath);
        PatchOperation(Path destinationPath, Type type);

        static PatchOperation AddOperation(Path destinationPath, Value value);
        static PatchOperation RemoveOperation(Path pathToRemove);
        static PatchOperation ReplaceOperation(Path destinationPath, Value value);
        static PatchOperation CopyOperation(Path destinationPath, Path sourcePath);
        static PatchOperation MoveOperation(Path destinationPath, Path sourcePath);
        static PatchOperation TestOperation(Path testPath, Value value);

        Type GetType() const { return m_type; }
        void SetType(Type type) { m_type = type; }
        const Path& GetDestinationPath() const { return m_destinationPath; }
        void SetDestinationPath(Path path) { m_destinationPath = std::move(path); }
        const Value& GetValue() const;
        void SetValue(Value value) { m_valueOrSourcePath = std::move(value); }
        const Path& GetSourcePath() const;
        void SetSourcePath(Path path) { m_valueOrSourcePath = std::move(path); }

        bool operator==(const PatchOperation& rhs) const;
        bool operator!=(const PatchOperation& rhs) const { return !(*this == rhs); }

        VQ::Outcome<Value, VQStd::string> Apply(Value rootElement) const;
        PatchOutcome ApplyInPlace(Value& rootElement) const;
        VQ::Outcome<Value, VQStd::string> ApplyAndDenormalize(Value rootElement);
        PatchOutcome ApplyInPlaceAndDenormalize(Value& rootElement);
        bool ContainsNormalizedEntries() const;

        Value GetDomRepresentation() const;
        static VQ::Outcome<PatchOperation, VQStd::string> CreateFromDomRepresentation(Value domValue);
        //! `stateBeforeApplication` is the target as it was before this operation.
        VQ::Outcome<InverseOperationList, VQStd::string> GetInverse(Value stateBeforeApplication) const;

        static VQ::Outcome<PathContext, VQStd::string> LookupPath(Value& rootElement, const Path& path, ExistenceCheckFlags flags = ParentMustExist);
        //! Replaces a trailing end-of-array entry by the current element count.
        static bool DenormalizePath(Path& path, const Value& rootElement);

    private:
        PatchOutcome ApplyAdd(Value& rootElement) const;
        PatchOutcome ApplyRemove(Value& rootElement) const;
        PatchOutcome ApplyReplace(Value& rootElement) const;
        PatchOutcome ApplyCopy(Value& rootElement) const;
        PatchOutcome ApplyMove(Value& rootElement) const;
        PatchOutcome ApplyTest(Value& rootElement) const;

        std::variant<std::monostate, Value, Path> m_valueOrSourcePath;
        Path m_destinationPath;
        Type m_type = Type::Add;
    };

    class Patch;

    //! What a strategy sees after each operation; it may change it.
    struct PatchApplicationState
    {
        PatchOutcome m_outcome = PatchOutcome::Success();
        const Patch* m_patch = nullptr;
        const PatchOperation* m_operation = nullptr;
        Value* m_target = nullptr;
        bool m_shouldContinue = true;
    };

    //! Called after every operation with the state; must not be empty.
    using PatchStrategyFunction = VQStd::function<void(PatchApplicationState&)>;

    namespace PatchApplicationStrategy
    {
        //! Stops the application after the first failed operation.
        void HaltOnFailure(PatchApplicationState& state);
        //! Attempts every operation.
        void IgnoreFailureAndContinue(PatchApplicationState& state);
    } // namespace PatchApplicationStrategy

    //! Folds `next` into `existing`: error texts are joined by line feeds.
    void CombinePatchOutcomes(PatchOutcome& existing, PatchOutcome&& next);

    class Patch
    {
    public:
        using OperationContainer = std::deque<PatchOperation, VQStd::allocator_adapter<PatchOperation>>;

        Patch() = default;
        Patch(std::initializer_list<PatchOperation> init);
        // The walks of an application belong to the patch object, never to its copies.
        Patch(const Patch& other);
        Patch(Patch&& other) noexcept(std::is_nothrow_move_constructible_v<OperationContainer>);
        Patch& operator=(const Patch& other);
        Patch& operator=(Patch&& other) noexcept(std::is_nothrow_move_assignable_v<OperationContainer>);
        ~Patch();

        bool operator==(const Patch& rhs) const;
        bool operator!=(const Patch& rhs) const { return !(*this == rhs); }

        const OperationContainer& GetOperations() const { return m_operations; }
        void PushBack(PatchOperation op) { m_operations.push_back(std::move(op)); }
        void PushFront(PatchOperation op)
        {
            m_operations.push_front(std::move(op));
            ++m_frontInsertions;
        }
        void Pop();
        void Clear() { m_operations.clear(); }

        const PatchOperation& At(std::size_t index) const;
        PatchOperation& operator[](std::size_t index);
        const PatchOperation& operator[](std::size_t index) const;

        std::size_t Size() const { return m_operations.size(); }
        std::size_t size() const { return m_operations.size(); }
        OperationContainer::iterator begin() { return m_operations.begin(); }
        OperationContainer::iterator end() { return m_operations.end(); }
        OperationContainer::const_iterator begin() const { return m_operations.begin(); }
        OperationContainer::const_iterator end() const { return m_operations.end(); }
        OperationContainer::const_iterator cbegin() const { return m_operations.cbegin(); }
        OperationContainer::const_iterator cend() const { return m_operations.cend(); }

        VQ::Outcome<Value, VQStd::string> Apply(Value source, PatchStrategyFunction strategy) const;
        PatchOutcome ApplyInPlace(Value& target, PatchStrategyFunction strategy) const;
        VQ::Outcome<Value, VQStd::string> ApplyAndDenormalize(Value source, PatchStrategyFunction strategy);
        PatchOutcome ApplyInPlaceAndDenormalize(Value& target, PatchStrategyFunction strategy);
        bool ContainsNormalizedEntries() const;

        Value GetDomRepresentation() const;
        static VQ::Outcome<Patch, VQStd::string> CreateFromDomRepresentation(Value domValue);

    private:
        //! One application in progress, on its caller's stack. A strategy may end the patch (its owner goes); the
        //! destructor marks every walk still running so that none of them reads the patch again.
        struct Walk
        {
            Walk* m_outer = nullptr;
            bool m_patchEnded = false;
        };
        class WalkScope;

        OperationContainer m_operations;
        mutable Walk* m_walks = nullptr;
        //! Counts the operations ever put in front. An application walks by position, and a strategy that puts an
        //! operation in front moves every later one back: this tells the walk by how much.
        std::size_t m_frontInsertions = 0;
    };
} // namespace VQ::Dom
