# The level of every project library, lowest first: a library links only
# libraries of lower levels (vq_check_library_graph, cmake/VqLibraryGraph.cmake,
# fails the configure step on a link up or sideways within a level, and on a
# library this table leaves out). A new library takes the lowest level above
# everything it links; a link that would climb asks for the code to move down,
# not the library up. Programs are not libraries and may link any level.
#
# Libraries of one level share it because none of them needs another; the
# order between two that never link each other only decides which one may
# start to. The runtime and the renderer lie below the tools, so no runtime
# library can reach the editor; the Qt widget set lies above the tools core,
# which has no Qt; the test-support libraries lie above all they serve, so no
# product library can link them.
vq_library_levels(
  LEVEL "core runtime"                  VqCore
  LEVEL "networking"                    VqNetworking
  LEVEL "framework"                     VqFramework
  LEVEL "tools interfaces"              VqToolsFrameworkInterface
  LEVEL "renderer instances and descriptors" LumoraCore LumoraRHIReflect
  LEVEL "renderer hardware interface"   LumoraRHI LumoraUtils
  LEVEL "renderer pipeline descriptors" LumoraRPIReflect
  LEVEL "renderer pipeline"             LumoraRPIPublic
  LEVEL "renderer features and sources" LumoraFeatureCommon LumoraRPIEdit
  LEVEL "scene description"             Usd
  LEVEL "tools core"                    VqToolsCore
  LEVEL "asset tools"                   SceneCore PavaneLib
  LEVEL "scene data"                    SceneData
  LEVEL "widgets"                       VqQtComponents
  LEVEL "viewport"                      VqToolsViewport
  LEVEL "UI"                            VqToolsUI
  LEVEL "whole tools framework"         VqToolsFramework
  LEVEL "stage post-processing gem"     UsdImport
  LEVEL "importer gem"                  Mujoco
  LEVEL "importer editor"               MujocoEditor
  LEVEL "test support"                  VqTestSupport VqEditorTestHost VqRhiTestBackend VqCoreTestModule
)
