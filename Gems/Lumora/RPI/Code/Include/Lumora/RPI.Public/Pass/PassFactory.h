#pragma once
// Maps pass class names, as pass templates and requests give them, to the
// functions that create passes of those classes. Init registers the core
// classes; other code may add its own. The creator index of a name is the
// position of its first registration, so a name registered twice keeps its
// first creator (a second registration is reported and refused).

#include <Lumora/RPI.Public/Pass/Pass.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>

#include <Lumora/RHI.Reflect/Handle.h>

#include <VqCore/std/containers.h>

#include <memory>

namespace VQ::RPI
{
    class PassLibrary;

    //! The creator that calls the pass class's static Create, which answers its own pointer type.
    template<class PassClass>
    PassCreator MakePassCreator()
    {
        return [](const PassDescriptor& descriptor) { return Ptr<Pass>(PassClass::Create(descriptor).get()); };
    }

    //! Position of a creator in the factory's list.
    using CreatorIndex = VQ::RHI::Handle<uint32_t, PassCreator>;

    class PassFactory
    {
    public:

        //! Keeps the library (not owned) and registers the core pass classes.
        void Init(PassLibrary* passLibrary);
        //! Forgets every creator; the library pointer stays.
        void Shutdown();

        //! Appends the pair; a name already present asserts and is appended anyway.
        void AddPassCreator(const VQ::Name& passClassName, PassCreator passCreator);
        //! Position of the first creator registered under the name, or NullCreatorIndex.
        CreatorIndex FindCreatorIndex(const VQ::Name& passClassName) const;
        bool HasCreatorForClass(const VQ::Name& passClassName) const;
        //! A new pass of the named class with only a name; null, with an error, for a class without a creator.
        Ptr<Pass> CreatePassFromClass(const VQ::Name& passClassName, const VQ::Name& passName) const;
        //! A pass of the template's class, carrying the template; null, with an error, when the class has no creator.
        Ptr<Pass> CreatePassFromTemplate(const std::shared_ptr<const PassTemplate>& passTemplate, const VQ::Name& passName) const;
        //! The same for the library's template of that name.
        Ptr<Pass> CreatePassFromTemplate(const VQ::Name& templateName, const VQ::Name& passName) const;
        //! The pass the request asks for, carrying the template and a copy of the request.
        Ptr<Pass> CreatePassFromRequest(const PassRequest* passRequest) const;

        PassLibrary* GetPassLibrary() const { return m_passLibrary; }
        std::size_t GetCreatorCount() const { return m_creators.size(); }

    private:
        void AddCorePasses();
        //! Where every creation ends: the creator at the index, called with a descriptor made of the rest.
        Ptr<Pass> CreatePassFromIndex(CreatorIndex index, const VQ::Name& passName, const std::shared_ptr<const PassTemplate>& passTemplate,
            const PassRequest* passRequest) const;

        PassLibrary* m_passLibrary = nullptr;
        VQStd::vector<VQ::Name> m_creatorNames;
        VQStd::vector<PassCreator> m_creators;
        bool m_corePassesAdded = false;
    };
} // namespace VQ::RPI
