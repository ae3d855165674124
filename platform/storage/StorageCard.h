// The device's storage-card enumeration: first and next card, each a
// find-data record whose file name is the card's folder under the root.
// The first record may be the object store itself, with an empty name.
//
// Stand-in: the card names come from the REG_MULTI_SZ value "Cards" under
// HKEY_CURRENT_USER STORAGE_STANDIN_KEY; each card is the folder C:\<name>
// and is listed only while that folder exists and its name is a plain
// file name. An empty-name record always comes first. The handle is the
// stand-in's own: close it with FindCloseFlashCard.
#pragma once
#include "platform/win32.h"

#define STORAGE_STANDIN_KEY L"Software\\Wine-standin\\StorageCards"
#define STORAGE_STANDIN_CARDS L"Cards"

HANDLE FindFirstFlashCard(WIN32_FIND_DATAW* data);
BOOL FindNextFlashCard(HANDLE find, WIN32_FIND_DATAW* data);
BOOL FindCloseFlashCard(HANDLE find);
