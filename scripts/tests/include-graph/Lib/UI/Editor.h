#pragma once
#include <Lib/Core/Value.h>
