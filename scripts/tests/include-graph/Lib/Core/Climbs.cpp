#include "../UI/Editor.h"
