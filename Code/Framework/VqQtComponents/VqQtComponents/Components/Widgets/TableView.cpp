#include <VqQtComponents/Components/Widgets/TableView.h>

// The class has no code of its own; this file gives the meta-object compiler its header.
