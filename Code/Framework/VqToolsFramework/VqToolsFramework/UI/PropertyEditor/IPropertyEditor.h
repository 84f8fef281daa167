#pragma once
// What a host (a component editor, an asset editor tab) may ask of the property
// editor it shows, whichever kind of editor that is: the reflected property
// editor serves all of it, the document property editor the part that fits a
// document. Every operation does nothing, or answers no, null or empty,
// unless the editor replaces it. GUI thread only.

#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/API/PropertyModificationRefreshLevel.h>

#include <VqCore/base.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

#include <QObject>
#include <QSet>

namespace VqToolsFramework
{
    class PropertyRowWidget;

    class IPropertyEditor
    {
    public:
        VQ_RTTI(IPropertyEditor, "{78E75216-0559-43B9-93FE-33FD6EBF3B9C}")
        virtual ~IPropertyEditor() = default;

        using ValueComparisonFunction = InstanceDataHierarchy::ValueComparisonFunction;
        using NodeQuery = VQStd::function<bool(const InstanceDataNode*)>;
        using IndicatorQuery = VQStd::function<const char*(const InstanceDataNode*)>;
        using DynamicEditDataProvider = InstanceDataHierarchy::DynamicEditDataProvider;

        virtual void SetValueComparisonFunction(const ValueComparisonFunction& /*function*/) {}
        virtual void SetReadOnlyQueryFunction(const NodeQuery& /*function*/) {}
        virtual void SetHiddenQueryFunction(const NodeQuery& /*function*/) {}
        virtual void SetIndicatorQueryFunction(const IndicatorQuery& /*function*/) {}
        virtual void SetFilterString(VQStd::string /*filter*/) {}
        virtual void EnumerateInstances(const VQStd::function<void(InstanceDataHierarchy&)>& /*enumerationFunction*/) {}
        virtual void MoveNodeToIndex(InstanceDataNode* /*node*/, int /*index*/) {}
        virtual void MoveNodeBefore(InstanceDataNode* /*node*/, InstanceDataNode* /*target*/) {}
        virtual void MoveNodeAfter(InstanceDataNode* /*node*/, InstanceDataNode* /*target*/) {}
        virtual void CancelQueuedRefresh() {}
        virtual void SetHideRootProperties(bool /*hideRootProperties*/) {}
        virtual void SetAutoResizeLabels(bool /*autoResizeLabels*/) {}
        //! A null filter shows everything.
        virtual void InvalidateAll(const char* /*filter*/ = nullptr) {}
        virtual void QueueInvalidation(PropertyModificationRefreshLevel /*level*/) {}
        virtual void PreventDataAccess(bool /*shouldPrevent*/) {}
        virtual void ClearInstances() {}
        virtual void SetDynamicEditDataProvider(DynamicEditDataProvider /*provider*/) {}
        virtual void SetSavedStateKey(VQ::u32 /*key*/, VQStd::string /*propertyEditorName*/ = {}) {}
        virtual bool HasFilteredOutNodes() const { return false; }
        virtual bool HasVisibleNodes() const { return false; }
        virtual PropertyRowWidget* GetWidgetFromNode(InstanceDataNode* /*node*/) const { return nullptr; }
        //! The topmost ancestor row of every row.
        virtual QSet<PropertyRowWidget*> GetTopLevelWidgets() { return {}; }
        //! False when the editor took no instance.
        virtual bool AddInstance(void* /*instance*/, const VQ::Uuid& /*classId*/, void* /*aggregateInstance*/ = nullptr,
            void* /*compareInstance*/ = nullptr)
        {
            return false;
        }
    };
} // namespace VqToolsFramework

// Lets qobject_cast and qt_metacast find the interface on a Qt editor by its name.
Q_DECLARE_INTERFACE(VqToolsFramework::IPropertyEditor, "IPropertyEditor")
