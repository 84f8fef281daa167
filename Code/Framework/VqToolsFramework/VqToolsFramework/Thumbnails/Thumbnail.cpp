#include <VqToolsFramework/Thumbnails/Thumbnail.h>

// The key has no code of its own; its meta-object is generated here.
#include "moc_Thumbnail.cpp"
