// A shop's stock from "Pictures\ItemSale.InI": one section per shop, holding TYPENUM (the
// number of stock lines, 0 to 1,000) and that many ITEM lines of its own, each "id count".
// Every piece is one record copied from the item database; a stock holds at most 1,000.
//
// Bad input never stops the shop: a missing file or section gives an empty stock, a
// TYPENUM outside 0..1000 empties the section, an ITEM line without two numbers, with an
// id the database lacks or a count outside 1..1000 is skipped. Each is one error line
// naming the file, the section and the value.
#pragma once

class CItemList;

#define SALE_STOCK_FILE "Pictures\\ItemSale.InI"
#define SALE_MAX_LINES 1000
#define SALE_MAX_COUNT 1000

// Empties the stock, then fills it from the file's section. The number of pieces taken.
// *pDamaged (when given) tells whether the fault lies with the file itself: it or the
// section is missing, TYPENUM or an ITEM line does not read (an id the database lacks or a
// count out of range does not count).
int SALE_ReadStock(const char* szFile, const char* szSection, CItemList& stock, bool* pDamaged = nullptr);
