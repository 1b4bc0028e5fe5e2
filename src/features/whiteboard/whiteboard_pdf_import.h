#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class FastRoomController;

// "导入 PDF（首页）": asks for a PDF file in a dialog over context's window,
// renders its first page to a PNG image with the Poppler program pdftoppm and
// inserts the image, 640 × 480 scene pixels centred on the origin, into the
// room of roomController. Ends when the import has finished or failed; a
// cancelled choice does nothing.
//
// Notices appear in context's window while context still exists: "已导入 PDF
// 首页", "PDF 解析失败，请尝试导出为图片后插入" when the page could not be
// rendered (no pdftoppm, not a PDF, no output, 60 seconds passed), and
// "PDF 导入失败：" with the reason when the image could not be written or
// inserted. A context that goes away while the dialog is open drops the
// choice: nothing is rendered or inserted. Once the page is being rendered,
// the insert is requested even when context goes meanwhile.
//
// Each import renders into its own fresh temporary directory, and the PNG
// ("pt-wb-<ms since the epoch>.png") lives in another until the insert has
// uploaded it; both are removed when the import ends.
QCoro::Task<> importPdfFirstPageToFastboard(QPointer<QWidget> context, QPointer<FastRoomController> roomController);
