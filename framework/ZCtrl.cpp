/*
 * CImageList and CListCtrl.
 */
#include "ZCtrl.h"

// Any list already held is destroyed first, so calling Create again replaces it.
BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != NULL;
}

BOOL CImageList::Attach(HIMAGELIST list)
{
    // Attach refuses when a list is already held, and it leaves that list untouched. The caller
    // must Detach or DeleteImageList first.
    if (m_hImageList || !list)
        return FALSE;
    m_hImageList = list;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    // Ownership passes to the caller without destroying anything. The result is NULL when no list
    // is held.
    HIMAGELIST list = m_hImageList;
    m_hImageList = NULL;
    return list;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    ImageList_Destroy(m_hImageList);
    m_hImageList = NULL;
    return TRUE;
}

int CListCtrl::InsertColumn(int column, LPCSTR heading, int format, int width, int subItem)
{
    LVCOLUMNA col = {};
    col.mask = LVCF_FMT | LVCF_TEXT;
    col.fmt = format;
    col.pszText = (LPSTR)heading;
    // A width or sub-item of -1 stays out of the mask. For example, InsertColumn(0, "Name") sends
    // only format and text.
    if (width != -1) {
        col.mask |= LVCF_WIDTH;
        col.cx = width;
    }
    if (subItem != -1) {
        col.mask |= LVCF_SUBITEM;
        col.iSubItem = subItem;
    }
    return (int)SendMessage(LVM_INSERTCOLUMNA, column, (LPARAM)&col);
}

CImageList *CListCtrl::SetImageList(CImageList *list, int type)
{
    // The previously reported list is dropped without being destroyed, since this object never
    // owns it. This also lets the Attach below succeed.
    m_replaced.Detach();
    HIMAGELIST old = (HIMAGELIST)SendMessage(LVM_SETIMAGELIST, type, (LPARAM)(list ? list->m_hImageList : NULL));
    if (!old)
        return nullptr;
    // The list is wrapped only for the caller. The destructor of CListCtrl detaches it, so it is
    // never destroyed here.
    m_replaced.Attach(old);
    return &m_replaced;
}

int CListCtrl::InsertItem(UINT mask, int item, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM param)
{
    LVITEMA it = {};
    it.mask = mask;
    it.iItem = item;
    it.pszText = (LPSTR)text;
    it.state = state;
    it.stateMask = stateMask;
    it.iImage = image;
    it.lParam = param;
    return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)&it);
}

int CListCtrl::InsertItem(int item, LPCSTR text, int image)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, text, 0, 0, image, 0);
}

int CListCtrl::InsertItem(UINT mask, int item, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM param)
{
    LVITEMW it = {};
    it.mask = mask;
    it.iItem = item;
    it.pszText = (LPWSTR)text;
    it.state = state;
    it.stateMask = stateMask;
    it.iImage = image;
    it.lParam = param;
    return (int)SendMessage(LVM_INSERTITEMW, 0, (LPARAM)&it);
}

int CListCtrl::InsertItem(int item, LPCWSTR text, int image)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, text, 0, 0, image, 0);
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    // Only the lParam is asked for. If the message fails, the zeroed field gives 0.
    LVITEMA it = {};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    SendMessage(LVM_GETITEMA, 0, (LPARAM)&it);
    return (DWORD_PTR)it.lParam;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    LVITEMA it = {};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    it.lParam = (LPARAM)data;
    return (BOOL)SendMessage(LVM_SETITEMA, 0, (LPARAM)&it);
}

BOOL CListCtrl::GetCheck(int item) const
{
    UINT state = (UINT)SendMessage(LVM_GETITEMSTATE, item, LVIS_STATEIMAGEMASK);
    // The state image index sits in bits 12 to 15. A state of 0x2000 gives 2 minus 1, which is 1.
    // A state of 0x1000 gives 0, and no state image gives -1.
    return (BOOL)((state >> 12) - 1);
}

BOOL CListCtrl::SetCheck(int item, BOOL check)
{
    LVITEMA it = {};
    // The mask limits the change to the state image bits. Index 2 is checked and index 1 is
    // unchecked.
    it.stateMask = LVIS_STATEIMAGEMASK;
    it.state = INDEXTOSTATEIMAGEMASK(check ? 2 : 1);
    return (BOOL)SendMessage(LVM_SETITEMSTATE, item, (LPARAM)&it);
}
