// The class library: application object, windows and dialogs with
// message maps and data exchange, controls, menus, GDI wrappers and
// strings. The program includes only this header.
#pragma once
#include "platform/mfc/Geometry.h"
#include "platform/mfc/String.h"
#include "platform/mfc/StringArray.h"
#include "platform/mfc/MessageMap.h"
#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/Wnd.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/DataExchange.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/WaitCursor.h"
#include "platform/mfc/ImageList.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/ListCtrl.h"
#include "platform/mfc/TreeCtrl.h"
#include "platform/mfc/CommandBar.h"
