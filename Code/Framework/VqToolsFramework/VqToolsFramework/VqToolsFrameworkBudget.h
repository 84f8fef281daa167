#pragma once
// The profiling budget the tools framework's own profile scopes are charged to.

#include <VqCore/Debug/Budget.h>

VQ_DECLARE_BUDGET(VqToolsFramework);
