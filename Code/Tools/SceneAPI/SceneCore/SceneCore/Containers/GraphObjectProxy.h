#pragma once
// The scripting handle of one scene-graph node's content. A script first names
// the concrete behavior class of the object (CastWithTypeName); the proxy then
// calls that class's methods by name (Invoke), reads its properties by name
// (Fetch) and describes the class (GetClassInfo). Arguments arrive as any values
// and are converted to the parameter types, numbers among ten numeric types.
//
// Invoke and Fetch never throw and never change the proxy: every failure is
// reported on the trace (window "SceneAPI") and answered with an any holding
// false, a call of a method without result with an any holding true.
// Marshalling allocates nothing: the slots and their 32-byte buffers live in the
// call's own frame.

#include <SceneCore/DataTypes/IGraphObject.h>

#include <VqCore/RTTI/BehaviorParameter.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class BehaviorClass;
    class BehaviorMethod;
    class ReflectContext;
} // namespace VQ

namespace VQ::Python
{
    class PythonBehaviorInfo;
}

namespace VQ::SceneAPI::Containers
{
    class GraphObjectProxy
    {
    public:
        VQ_RTTI(GraphObjectProxy, "{3EF0DDEC-C734-4804-BE99-82058FEBDA71}");

        //! Most slots one call may use, the object of a member method included.
        static constexpr std::size_t MaxArgumentSlots = 8;

        GraphObjectProxy() = default;
        explicit GraphObjectProxy(VQStd::shared_ptr<const DataTypes::IGraphObject> graphObject);
        GraphObjectProxy(const GraphObjectProxy& other) = default;
        GraphObjectProxy& operator=(const GraphObjectProxy& other) = default;
        virtual ~GraphObjectProxy();

        //! Reflects into a behavior context; other contexts are ignored.
        static void Reflect(VQ::ReflectContext* context);

        //! False, with the previous class kept, when no class has the name or the object is not one.
        bool CastWithTypeName(const VQStd::string& className);
        VQStd::any Invoke(VQStd::string_view method, VQStd::vector<VQStd::any> values);
        VQStd::any Fetch(VQStd::string_view property);
        //! Built on the first call after a cast and kept for the life of the proxy; null before any cast.
        VQ::Python::PythonBehaviorInfo* GetClassInfo();

    private:
        VQStd::any InvokeBehaviorMethod(const VQ::BehaviorMethod* method, VQStd::vector<VQStd::any> values);

        VQStd::shared_ptr<const DataTypes::IGraphObject> m_graphObject;
        const VQ::BehaviorClass* m_behaviorClass = nullptr;
        VQStd::shared_ptr<VQ::Python::PythonBehaviorInfo> m_pythonBehaviorInfo;
    };

    //! Fills the slot for a parameter from a supplied value: the value in place
    //! when the types match, a converted copy in the slot's buffer for two
    //! different numeric types; false otherwise.
    bool ConvertArgument(VQStd::any& value, const VQ::BehaviorParameter& parameter, VQ::BehaviorArgument& slot);
} // namespace VQ::SceneAPI::Containers
