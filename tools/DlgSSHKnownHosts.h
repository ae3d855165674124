// The known-hosts manager: every entry of "known_hosts" and "known_hosts2"
// in the key folder with its address, key type and MD5 fingerprint; the
// user deletes entries and Save writes both files back.
#pragma once
#include "platform/win32.h"
#include "platform/mfc/ClassLib.h"
#include "terminal/AnsiBuffer.h"

class CDlgSSHKnownHosts : public CDialog {
public:
    explicit CDlgSSHKnownHosts(CWnd* pParent);

    virtual BOOL OnInitDialog();
    virtual void OnOK();

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnItemChangedList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDeleteHost();
    DECLARE_MESSAGE_MAP()

private:
    void InitHostList(CListCtrl* list);
    BOOL LoadKnownHostsSSH1(CListCtrl* list);
    BOOL LoadKnownHostsSSH2(CListCtrl* list);
    BOOL SaveKnownHosts();
    BOOL SaveProtocolEntries(CListCtrl* list, LPCWSTR tag, LPCWSTR path);
    // Each usable line of the file through addLine; FALSE when the file
    // exists but cannot be read, or out of memory.
    BOOL LoadLines(CListCtrl* list, LPCWSTR fileName,
                   BOOL (*addLine)(CListCtrl* list, const char* line, BOOL* outOfMemory));
    CListCtrl* List();
    int DrawTitle(CDC* dc);
    void EnableBarButton(UINT id, BOOL enable);

    BOOL m_bModified;
};

// The bit count of the modulus (0 when either number is no decimal number)
// and the fingerprint (48 bytes of room) of a protocol 1 key.
UINT FingerprintSSH1(char* output, const char* exponent, int exponentLength,
                     const char* modulus, int modulusLength, BOOL* outOfMemory);
// From a base64 key blob: the type text ("RSA / n bits / SSH2", 64 bytes of
// room) and the fingerprint; TRUE when a type text was produced.
BOOL FingerprintSSH2(const char* key, int keyLength, char* type, char* fingerprint,
                     BOOL* outOfMemory);
// The line and CR LF onto the file's bytes; no line writes nothing.
BOOL WriteTextLine(CAnsiBuffer* file, const char* line);
