#include <VqToolsFramework/UI/PropertyEditor/GenericComboBoxCtrl.h>

#include <VqQtComponents/Components/Style.h>

// The controls' images live in this static library; Q_INIT_RESOURCE must stand outside any namespace.
static void InitGenericComboBoxImages()
{
    Q_INIT_RESOURCE(PropertyRowImages);
}

namespace VqToolsFramework::GenericComboBoxDetail
{
    VQ::Uuid ControlTemplateId()
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{FA7EC12F-1DA3-4734-ABDE-CBFD99450571}");
        return s_id;
    }

    void InitResources()
    {
        static const bool s_done = []
        {
            VqQtComponents::Style::initializeResources();
            InitGenericComboBoxImages();
            return true;
        }();
        (void)s_done;
    }
} // namespace VqToolsFramework::GenericComboBoxDetail
