#pragma once
// The process's reflection contexts and its ordered reflection entry points,
// kept in step: a new entry point runs on every context, a new context gets
// every entry point, and removal runs them again with the removing flag set,
// contexts from the last added to the first, entry points in reverse order.
// Duplicates and unknown keys are ignored without a report.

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

            void operator()(ReflectContext* context) const;
            bool operator==(const EntryPoint& other) const;
        };

        ReflectionManager() = default;
        ReflectionManager(const ReflectionManager&) = delete;
        ReflectionManager& operator=(const ReflectionManager&) = delete;
        ~ReflectionManager();

        //! Ignored while a context of the same RTTI type exists: the caller keeps it.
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
        void RemoveContextAt(std::size_t index);

        VQStd::vector<VQStd::unique_ptr<ReflectContext>> m_contexts;
        EntryPointList m_entryPoints;
        VQStd::unordered_map<Uuid, EntryPointList::iterator> m_typeToEntryPoint;
        VQStd::unordered_map<StaticReflectionFunctionPtr, EntryPointList::iterator> m_functionToEntryPoint;
    };
} // namespace VQ
