#pragma once
// A control whose every change is a whole edit (a chosen entry, a toggled
// switch) asks the editor to write the change and then ends the edit. The
// write may give the control up: the editor's refresh after it may rebuild
// its rows, deleting the control or hiding and silencing it for a delete
// later. The end of that edit is then no longer the control's to tell, and
// the address of a deleted one may be a new widget's by then. GUI thread only.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <QPointer>
#include <QWidget>

namespace VqToolsFramework::PropertyEditorDetail
{
    inline void WriteThenFinish(QWidget* control)
    {
        const QPointer<QWidget> alive(control);
        PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, control);
        if (alive && !alive->signalsBlocked())
        {
            PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, control);
        }
    }
} // namespace VqToolsFramework::PropertyEditorDetail
