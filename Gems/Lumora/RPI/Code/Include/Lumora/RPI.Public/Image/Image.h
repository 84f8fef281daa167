#pragma once
// The base of the runtime images (streaming and attachment images) with the
// hardware-interface image and view it holds complete: one image object,
// made with the instance and never null, and its default view.

#include <Lumora/RPI.Reflect/Image/ImageInstance.h>

#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImageView.h>
