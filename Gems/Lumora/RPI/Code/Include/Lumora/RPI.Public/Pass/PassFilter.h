#pragma once
// Which live passes a search wants: by own name, by the name of the template a
// pass was built from, by class, by a chain of ancestor names, and by the
// render pipeline or scene it renders for. Each criterion the filter carries
// turns on one option bit, and a pass matches when it meets every enabled
// criterion; a filter with no criteria matches every pass. Pipelines and
// scenes compare by address. A plain value; searches run on the thread that
// ticks the renderer pipeline system.

#include <VqCore/Math/Uuid.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RPI
{
    class Pass;
    class RenderPipeline;
    class Scene;

    class PassFilter
    {
    public:
        enum PassFilterOption : uint32_t
        {
            Empty = 0,
            MatchPassName = 1,
            MatchTemplateName = 2,
            MatchPassClass = 4,
            MatchHierarchy = 8,
            MatchOwnerScene = 16,
            MatchOwnerPipeline = 32,
            //! Set by a pass hierarchy that names no pass: no pass meets it.
            MatchNoPass = 64,
        };

        static PassFilter CreateWithPassName(const VQ::Name& passName, const Scene* scene);
        static PassFilter CreateWithPassName(const VQ::Name& passName, const RenderPipeline* renderPipeline);
        static PassFilter CreateWithTemplateName(const VQ::Name& templateName, const Scene* scene);
        static PassFilter CreateWithTemplateName(const VQ::Name& templateName, const RenderPipeline* renderPipeline);
        //! The last name is the pass's, the ones before it its ancestors outermost first. An empty last name, or an
        //! empty list (which asserts), gives a filter that matches no pass.
        static PassFilter CreateWithPassHierarchy(const VQStd::vector<VQ::Name>& passHierarchy);
        static PassFilter CreateWithPassHierarchy(const VQStd::vector<VQStd::string>& passHierarchy);

        void SetOwnerScene(const Scene* scene);
        void SetOwnerRenderPipeline(const RenderPipeline* renderPipeline);
        void SetPassName(const VQ::Name& passName);
        void SetTemplateName(const VQ::Name& templateName);
        //! The null id turns the class criterion off.
        void SetPassClass(const VQ::Uuid& passClassId);
        template<class PassClass>
        void SetPassClass()
        {
            SetPassClass(VqTypeInfo<PassClass>::Uuid());
        }

        const VQ::Name& GetPassName() const { return m_passName; }
        const VQ::Name& GetPassTemplateName() const { return m_templateName; }
        uint32_t GetEnabledFilterOptions() const { return m_filterOptions; }

        //! Tests every enabled criterion.
        bool Matches(const Pass* pass) const;
        //! Tests only the given criteria, which should be a subset of the enabled ones (asserted).
        bool Matches(const Pass* pass, uint32_t options) const;

    private:
        static PassFilter Make(const VQ::Name& passName, const VQ::Name& templateName, const Scene* scene, const RenderPipeline* pipeline);
        void UpdateFilterOptions();

        VQ::Name m_passName;
        VQ::Name m_templateName;
        VQ::Uuid m_passClassId;
        VQStd::vector<VQ::Name> m_ancestorNames;
        const RenderPipeline* m_ownerPipeline = nullptr;
        const Scene* m_ownerScene = nullptr;
        //! A hierarchy whose pass name is empty: without it the filter has no name criterion and would match every pass.
        bool m_namesNoPass = false;
        uint32_t m_filterOptions = 0;
    };
} // namespace VQ::RPI
