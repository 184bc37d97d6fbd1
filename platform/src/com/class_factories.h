#pragma once
// Makers of the in-process classes that CoCreateInstance offers (the table is in class_table.cpp).
// Each makes one object and hands it out as `iid`, or fails with E_NOINTERFACE.
#include "platform/com.h"

namespace platform::com {

using ClassFactory = HRESULT (*)(REFIID iid, void** object);

HRESULT create_xml_document(REFIID iid, void** object);
HRESULT create_contacts_application(REFIID iid, void** object);

} // namespace platform::com
