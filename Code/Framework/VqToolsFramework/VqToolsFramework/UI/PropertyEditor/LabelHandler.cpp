/*
 * Shows a property as a word-wrapped label whose text comes from a single attribute: other
 * attributes are passed over, a reset empties the text, and registration hands a new handler to
 * the built-in set.
 */
#include <VqToolsFramework/UI/PropertyEditor/LabelHandler.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqCore/Debug/Report.h>

#include <QSignalBlocker>

namespace VqToolsFramework
{
    QWidget* LabelHandler::CreateGUI(QWidget* parent)
    {
        auto* label = new QLabel(parent);
        label->setWordWrap(true);
        label->setOpenExternalLinks(true);
        return label;
    }

    bool LabelHandler::ResetGUIToDefaults(QLabel* widget)
    {
        widget->setText(QString());
        return true;
    }

    void LabelHandler::ConsumeAttribute(QLabel* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName)
    {
        if (attrib != ValueTextId)
        {
            return;
        }
        VQStd::string text;
        if (attrValue->ReadText(text))
        {
            const QSignalBlocker blocker(widget);
            widget->setText(QString::fromUtf8(text.c_str()));
            return;
        }
        // VQ_Warning reports when its condition is false, so the first failed read gets through
        // and the flag then keeps later ones quiet, for this and every other label.
        static bool warned = false;
        VQ_Warning("VqToolsFramework", warned, "Failed to read 'ValueText' attribute from property '%s' into label field.", debugName ? debugName : "");
        warned = true;
    }

    void RegisterLabelHandler()
    {
        BuiltInPropertyHandlers::Register(new LabelHandler());
    }
} // namespace VqToolsFramework
