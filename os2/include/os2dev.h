// Device contexts on print queues, their escapes, and the job-properties dialog.
//
// A queued device context draws into a PDF document with the queue's page size; DEVESC_STARTDOC
// starts the job (the job name becomes the PDF's title and the spooler's job name),
// DEVESC_NEWFRAME ends a page, DEVESC_RAWDATA keeps printer set-up data that is handed on
// untouched, and DEVESC_ENDDOC hands the finished job to the spooler.
#pragma once

#include "os2def.h"
#include "os2gpi.h"
#include "os2spl.h"

#define OD_QUEUED 2
#define OD_DIRECT 5
#define OD_INFO 6
#define OD_METAFILE 7
#define OD_MEMORY 8

#define DEV_ERROR 0
#define DEV_OK 1
#define DEVESC_ERROR (-1)
#define DEVESC_NOTIMPLEMENTED 0

#define DEVESC_STARTDOC 8150
#define DEVESC_ENDDOC 8151
#define DEVESC_ABORTDOC 8153
#define DEVESC_NEWFRAME 16300
#define DEVESC_RAWDATA 16303

#define DPDM_POSTJOBPROP 0
#define DPDM_CHANGEPROP 1
#define DPDM_QUERYJOBPROP 2
#define DPDM_NONE 0     // answer: nothing changed (the user cancelled, or no dialog could be shown)
#define DPDM_CHANGED 1  // ours: the user accepted the dialog

#define PMERR_SPL_INV_HSPL 0x4015          // ours: a job escape on a device context without a job
#define PMERR_DC_NOT_QUEUED 0x4016         // ours: a queue name the spooler does not know

// The device-open data, nine fields in this order.
typedef struct _DEVOPENSTRUC {
  PSZ pszLogAddress;       // the queue's name
  PSZ pszDriverName;       // the driver proper (before the period)
  PDRIVDATA pdriv;         // the queue's default job properties
  PSZ pszDataType;         // "PM_Q_STD"
  PSZ pszComment;          // the job name
  PSZ pszQueueProcName;
  PSZ pszQueueProcParams;  // "COP=n"
  PSZ pszSpoolerParams;    // "PRTY=n"
  PSZ pszNetworkParams;
} DEVOPENSTRUC, *PDEVOPENSTRUC;
typedef PSZ* PDEVOPENDATA;
typedef unsigned char* PBYTE;

// A device context: type OD_QUEUED with the device-open data; DEV_ERROR (0) when the queue is
// unknown or the data are short. cData counts the fields supplied.
HDC DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount, PDEVOPENDATA pdopData,
              HDC hdcComp);
// Closes a device context; a job that was started and not ended is abandoned. DEV_OK or
// DEV_ERROR.
LONG DevCloseDC(HDC hdc);
LONG DevEscape(HDC hdc, LONG lCode, LONG lInCount, PBYTE pbInData, PLONG plOutCount,
               PBYTE pbOutData);
// With DPDM_POSTJOBPROP shows the job-properties dialog for the queue's driver data, modal on
// the calling thread, when a display is there; without one it answers DPDM_NONE at once. The
// edits stay in the dialog: the caller's driver data are not changed.
LONG DevPostDeviceModes(HAB hab, PDRIVDATA pdrivDriverData, PCSZ pszDriverName,
                        PCSZ pszDeviceName, PCSZ pszName, ULONG flOptions);
