#include <VqToolsFramework/AssetBrowser/Previewer/Previewer.h>

// The previewer base has no code of its own; its meta-object is generated here.
#include "moc_Previewer.cpp"
