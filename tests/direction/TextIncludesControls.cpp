// Must not build: code pages and RTF know nothing of the controls.
#include "platform/rtf/RtfReader.h"
#include "platform/controls/RichEdit.h"
