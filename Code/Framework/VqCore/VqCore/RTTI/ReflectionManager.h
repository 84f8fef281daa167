#pragma once
// The process's reflection contexts and its ordered reflection entry points,
// kept in step: a new entry point runs on every context, a new context gets
// every entry point, and removal runs them again with the removing flag set,
// contexts from the last added to the first, entry points in reverse order.
// Duplicates and unknown keys are ignored without a report.
//
// Entry points may reflect, unreflect or clear from inside their own call (a
// descriptor's reflection registering or releasing another one): while any walk
// over the entry points or contexts runs, an unreflected entry point is only
// marked and skipped, so that no walk steps onto a freed node and no callable is
// destroyed while it runs; marked entries are erased when the last walk ends. A
// removal started from inside another leaves the context's removing flag set.

#include <VqCore/RTTI/ReflectContext.h>

namespace VQ
{
    class ReflectionManager
    {
    public:
        struct EntryPoint
        {
            StaticReflectionFunctionPtr m_staticReflectFunction = nullptr;
            Uuid m_typeId;
            VQStd::function<void(ReflectContext*)> m_reflectFunction;
            //! Unreflected while a walk was going on: skipped, and erased when the last walk ends.
            bool m_removed = false;

            void operator()(ReflectContext* context) const;
            bool operator==(const EntryPoint& other) const;
        };

        ReflectionManager() = default;
        ReflectionManager(const ReflectionManager&) = delete;
        ReflectionManager& operator=(const ReflectionManager&) = delete;
        ~ReflectionManager();

        //! Ignored while a context of the same RTTI type exists or is being added: the caller keeps it.
        void AddReflectContext(VQStd::unique_ptr<ReflectContext>&& context);
        void RemoveReflectContext(const Uuid& contextTypeId);

        ReflectContext* GetReflectContext(const Uuid& contextTypeId) const;
        template<class T>
        T* GetReflectContext() const
        {
            ReflectContext* context = GetReflectContext(T::RTTI_Type());
            return context ? static_cast<T*>(context->RTTI_AddressOf(T::RTTI_Type())) : nullptr;
        }

        void Reflect(StaticReflectionFunctionPtr reflectFunction);
        //! The callable must not be empty.
        void Reflect(const Uuid& typeId, const VQStd::function<void(ReflectContext*)>& reflectFunction);

        void Unreflect(StaticReflectionFunctionPtr reflectFunction);
        void Unreflect(const Uuid& typeId);

        //! Removes every context (last first) and then every entry point.
        void Clear();

    private:
        using EntryPointList = VQStd::list<EntryPoint>;

        void AddEntryPoint(EntryPoint&& entryPoint);
        void RemoveEntryPoint(EntryPointList::iterator entry);
        void RemoveContext(ReflectContext* context);
        //! The contexts as they are now, so that a walk over them survives contexts added or removed meanwhile.
        VQStd::vector<ReflectContext*> SnapshotContexts() const;
        bool HasContext(const ReflectContext* context) const;
        bool IsBeingRemoved(const ReflectContext* context) const;
        void EndWalk();

        //! A context on its way in or out, and the entry point its walk has reached: an entry point removed
        //! meanwhile is undone on a joining context only when it already ran there, and on a leaving one only
        //! when its walk has not undone it yet.
        struct ContextWalk
        {
            ReflectContext* m_context = nullptr;
            const EntryPoint* m_current = nullptr;
        };
        //! Whether the walk has reached the entry point: in list order for an addition, reversed for a removal.
        bool HasReached(const ContextWalk& walk, const EntryPoint& entry, bool reversed) const;
        const ContextWalk* FindWalk(const VQStd::vector<ContextWalk*>& walks, const ReflectContext* context) const;

        std::size_t m_walks = 0;
        //! Contexts whose entry points run for their addition or removal: the same call for them from inside
        //! is ignored, so that no second context of a type is kept and none is freed under its own walk.
        VQStd::vector<ContextWalk*> m_adding;
        VQStd::vector<ContextWalk*> m_removing;

        //! An entry point whose registration walk is running, and the contexts it has run on so far: removed
        //! meanwhile, it is undone on those only, not on contexts that never got what it registers.
        struct EntryWalk
        {
            const EntryPoint* m_entry = nullptr;
            VQStd::vector<ReflectContext*> m_reached;
        };
        VQStd::vector<EntryWalk*> m_registering;

        VQStd::vector<VQStd::unique_ptr<ReflectContext>> m_contexts;
        EntryPointList m_entryPoints;
        VQStd::unordered_map<Uuid, EntryPointList::iterator> m_typeToEntryPoint;
        VQStd::unordered_map<StaticReflectionFunctionPtr, EntryPointList::iterator> m_functionToEntryPoint;
    };
} // namespace VQ
