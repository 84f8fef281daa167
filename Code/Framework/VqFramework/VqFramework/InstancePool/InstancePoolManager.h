#pragma once
// The process-wide registry of named instance pools. The application creates
// one when none is registered; it registers itself as the
// InstancePoolManagerInterface for its lifetime and holds one reference to
// every pool added to it. The pool types and the helpers that create and
// fetch typed pools belong to the code that uses them.

#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VQ
{
    //! The common base of the pools of every element type.
    class InstancePoolBase
    {
    public:
        VQ_RTTI(InstancePoolBase, "{D4A8F9B6-6C1E-4F55-9B21-3E7A0C5D8F12}")
        virtual ~InstancePoolBase() = default;
    };

    class InstancePoolManagerInterface
    {
    public:
        VQ_RTTI(InstancePoolManagerInterface, "{58980615-BC01-470F-8056-D2E2EFDFF27E}")
        virtual ~InstancePoolManagerInterface() = default;

        //! False, with nothing changed, when a pool is already registered under the name or the pool is null.
        virtual bool AddPool(const Name& name, std::shared_ptr<InstancePoolBase> pool) = 0;
        //! Empty when no pool has the name.
        virtual std::shared_ptr<InstancePoolBase> FindPool(const Name& name) const = 0;
        virtual void RemovePool(const Name& name) = 0;
    };

    //! Its run-time type is the interface's.
    class InstancePoolManager final : public InstancePoolManagerInterface
    {
    public:

        InstancePoolManager();
        ~InstancePoolManager() override;
        InstancePoolManager(const InstancePoolManager&) = delete;
        InstancePoolManager& operator=(const InstancePoolManager&) = delete;

        bool AddPool(const Name& name, std::shared_ptr<InstancePoolBase> pool) override;
        std::shared_ptr<InstancePoolBase> FindPool(const Name& name) const override;
        void RemovePool(const Name& name) override;

    private:
        VQStd::unordered_map<Name, std::shared_ptr<InstancePoolBase>, VQ::NameHash> m_poolMap;
    };
} // namespace VQ
