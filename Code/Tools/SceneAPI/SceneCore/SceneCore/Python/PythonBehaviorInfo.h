#pragma once
// A read-only description of one behavior-context class as Python-like
// signature text, one line per callable method ("def Name(self,x: float) -> bool")
// and one per property ("name(str)->str"), so that editor scripts can discover
// what a graph object proxy lets them Invoke and Fetch. Type texts come from the
// editor's Python console when one is registered, otherwise they read "None".
// The lists are built once by the constructor and never change.

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class BehaviorClass;
    class BehaviorMethod;
    class BehaviorProperty;
    class ReflectContext;
    struct BehaviorParameter;
} // namespace VQ

namespace VQ::Python
{
    class PythonBehaviorInfo
    {
    public:
        VQ_RTTI(PythonBehaviorInfo, "{8055BD03-5B3B-490D-AEC5-1B1E2616D529}");

        //! The class is not owned: the behavior context that owns it outlives every info.
        explicit PythonBehaviorInfo(const VQ::BehaviorClass* behaviorClass);
        PythonBehaviorInfo(const PythonBehaviorInfo&) = default;
        PythonBehaviorInfo(PythonBehaviorInfo&&) = default;
        PythonBehaviorInfo& operator=(const PythonBehaviorInfo&) = default;
        PythonBehaviorInfo& operator=(PythonBehaviorInfo&&) = default;

        //! Reflects into a behavior context; other contexts are ignored.
        static void Reflect(VQ::ReflectContext* context);

        const VQ::BehaviorClass* GetBehaviorClass() const { return m_behaviorClass; }
        const VQStd::vector<VQStd::string>& GetMethodList() const { return m_methodList; }
        const VQStd::vector<VQStd::string>& GetPropertyList() const { return m_propertyList; }

    private:
        bool IsMemberLike(const VQ::BehaviorMethod& method) const;
        VQStd::string BuildMethodLine(const VQStd::string& name, const VQ::BehaviorMethod& method) const;
        VQStd::string BuildPropertyLine(const VQStd::string& name, const VQ::BehaviorProperty& property) const;

        const VQ::BehaviorClass* m_behaviorClass = nullptr;
        VQStd::vector<VQStd::string> m_methodList;
        VQStd::vector<VQStd::string> m_propertyList;
    };
} // namespace VQ::Python
