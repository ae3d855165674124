// CCmdTarget: the root of every class with a message map; routes
// commands (WM_COMMAND ids and notification codes) through the map chain.
#pragma once
#include "platform/mfc/MessageMap.h"

class CCmdTarget {
public:
    CCmdTarget() {}
    virtual ~CCmdTarget() {}

    // Runs the handler of command nID with notification nCode; FALSE when
    // the map chain has none.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The first entry of the chain for the message, code and id.
    static const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* pMap, UINT nMessage,
                                             UINT nCode, UINT nID);

private:
    CCmdTarget(const CCmdTarget&);
    void operator=(const CCmdTarget&);
};
