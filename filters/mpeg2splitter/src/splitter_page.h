#pragma once
// CSplitterPage: the splitter's property page. Three lists (Subtitle, AC3, LPCM)
// show the streams an IFO file described; choosing one switches what the
// private-stream-1 pins deliver.
#include "dshow/base/cprop.h"
#include "ifo_reader.h"
#include "mpeg2splitter/mpeg2splitter.h"

namespace mpeg2splitter {

class CSplitterPage : public CBasePropertyPage {
public:
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    explicit CSplitterPage(LPUNKNOWN pUnk);
    ~CSplitterPage() override;

    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    static constexpr int kMaxListed = 10;
    void FillLists();

    ISplitterStreamInfo* m_streamInfo = nullptr;
    BOOL m_active = FALSE;
    StreamInfoBlock m_info;
    BYTE m_ac3Ids[kMaxListed] = {};
    BYTE m_lpcmIds[kMaxListed] = {};
    int m_ac3Count = 0;
    int m_lpcmCount = 0;
};

}  // namespace mpeg2splitter
