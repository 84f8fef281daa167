#pragma once
// A module's registry of generic class infos (SerializeContext::GlobalGenericClassInfo):
// it owns the infos that the template type-info helpers create, and knows the
// serialize contexts they were registered with, so that unloading the module
// (Cleanup) can take its infos out of every context before destroying them.

#include <VqCore/Serialization/ClassData.h>

namespace VQ
{
    class SerializeContext;
    template<class T>
    struct SerializeGenericTypeInfo;

    namespace Serialize
    {
        class GlobalGenericClassInfo
        {
        public:
            GlobalGenericClassInfo() = default;
            GlobalGenericClassInfo(const GlobalGenericClassInfo&) = delete;
            GlobalGenericClassInfo& operator=(const GlobalGenericClassInfo&) = delete;
            ~GlobalGenericClassInfo();

            //! An info already stored under its specialized id stays.
            void AddGenericClassInfo(GenericClassInfo* genericClassInfo);
            //! Forgets the info without destroying it.
            void RemoveGenericClassInfo(const Uuid& genericTypeId);
            GenericClassInfo* FindGenericClassInfo(const Uuid& genericTypeId) const;

            //! The info of T in this registry, made (SerializeGenericTypeInfo<T>::ClassInfoType) when missing.
            template<class T>
            GenericClassInfo* CreateGenericClassInfo()
            {
                using InfoType = typename SerializeGenericTypeInfo<T>::ClassInfoType;
                const Uuid typeId = VqTypeInfo<T>::Uuid();
                if (GenericClassInfo* found = FindGenericClassInfo(typeId))
                {
                    return found;
                }
                GenericClassInfo* info = new InfoType();
                AddGenericClassInfo(info);
                return info;
            }

            void RegisterSerializeContext(SerializeContext* context);
            void UnregisterSerializeContext(SerializeContext* context);

            //! Removes every info from every context, then destroys the infos.
            void Cleanup();

        private:
            friend class VQ::SerializeContext;

            VQStd::unordered_map<Uuid, GenericClassInfo*> m_moduleLocalGenericClassInfos;
            VQStd::unordered_set<SerializeContext*> m_serializeContextSet;
        };
    } // namespace Serialize

    //! The process-wide module, created on first use and destroyed at exit.
    Serialize::GlobalGenericClassInfo& GetGlobalSerializeContextModule();
} // namespace VQ

#include <VqCore/Serialization/SerializeContext.h>
