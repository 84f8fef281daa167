#pragma once
// The console variables that shape how culling cuts its work; defined (and
// registered) with the culling scene, read afresh at each decision.

#include <VqCore/Console/ConsoleDataWrapper.h>

#include <cstdint>

VQ_CVAR_EXTERNED(bool, r_useEntryWorkListsForCulling);
VQ_CVAR_EXTERNED(uint32_t, r_numEntriesPerCullingJob);
VQ_CVAR_EXTERNED(bool, r_useEntryCountForNodeJobs);
VQ_CVAR_EXTERNED(uint32_t, r_maxNodesWhenUsingEntryCount);
VQ_CVAR_EXTERNED(uint32_t, r_numNodesPerCullingJob);
VQ_CVAR_EXTERNED(int32_t, r_shadowCascadeExtrusionAmount);
