<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ckb" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>direction</source>
        <translation>rtl</translation>
    </message>
    <message>
        <source>DbErr.</source>
        <translation>بنکەی زانیاریی بەرنامەکە نەکرایەوە.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Close APP</source>
        <translation>داخستنی بەرنامە</translation>
    </message>
    <message>
        <source>Exam Active.</source>
        <translation>تاقیکردنەوەکە هێشتا تەواو نەبووە.</translation>
    </message>
    <message>
        <source>Rate Computation.</source>
        <translation>زیادکردنی خێرایی لێدان بە هەمان ڕێژە باری پرۆسێسکردن زیاد دەکات و لەو ئامێرانەی کە پرۆسێسەری لاوازیان هەیە، لەوانەیە ببێتە هۆی پچڕان لە لێداندا.</translation>
    </message>
    <message>
        <source>Understand</source>
        <translation>تێگەیشتم</translation>
    </message>
    <message>
        <source>DB %1 Error.</source>
        <translation>هەڵەی %1 لە بنکەی زانیاریدا ڕوویدا. دوای ڕێکخستنەوەی بەرنامەکە دەبێت خولەکان دووبارە زیاد بکەیتەوە.</translation>
    </message>
    <message>
        <source>Reset APP</source>
        <translation>ڕێکخستنەوەی بەرنامە</translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>Close</source>
        <translation>داخستن</translation>
    </message>
</context>
<context>
    <name>ErrorOverlay</name>
    <message>
        <source>Retry</source>
        <translation>هەوڵدانەوە</translation>
    </message>
    <message>
        <source>Redownload</source>
        <translation>دووبارە داگرتنەوە</translation>
    </message>
    <message>
        <source>Go to Exam</source>
        <translation>چوون بۆ تاقیکردنەوە</translation>
    </message>
    <message>
        <source>Err Help</source>
        <translation>ڕێنمایی هەڵە</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>داگرتنی وەشانی نوێ</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>وەشانێکی نوێی بەرنامەکە بەردەستە.</translation>
    </message>
    <message>
        <source>App Aduio %1.</source>
        <translation>هەڵەی %1 لە لێدانی دەنگدا.</translation>
    </message>
    <message>
        <source>App Exam.</source>
        <translation>تاقیکردنەوەی پێشمەرجی ئەم بەشەت تێنەپەڕاندووە.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>لە کاتی کردنەوەی فایلەکەدا هەڵەی %1 ڕوویدا.</translation>
    </message>
    <message>
        <source>File Read %1.</source>
        <translation>لە کاتی خوێندنەوەی فایلەکەدا هەڵەی %1 ڕوویدا.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>لە کاتی نووسینی فایلەکەدا هەڵەی %1 ڕوویدا.</translation>
    </message>
    <message>
        <source>File Space %1 &lt; %2.</source>
        <translation>لانیکەم %2 مێگابایت لە بۆشایی درایڤی %1 بەتاڵ بکەرەوە.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>ئەم وەشانەی بەرنامەکە چیتر پشتگیری ناکرێت، تکایە وەشانە نوێیەکە دابگرە و دایبمەزرێنە.</translation>
    </message>
    <message>
        <source>DL Unknown.</source>
        <translation>ئەم فایلە لەلایەن بڵاوکەرەوە بارنەکراوە یان لە سێرڤەر سڕاوەتەوە.</translation>
    </message>
    <message>
        <source>DL UpReq.</source>
        <translation>بۆ لێدانی ئەم فایلە پێویستت بە وەشانێکی نوێتری بەرنامەکە هەیە.</translation>
    </message>
    <message>
        <source>DL Incomplete.</source>
        <translation>ئەم فایلە هێشتا بە تەواوی بارنەکراوە.</translation>
    </message>
    <message>
        <source>App Play %1.</source>
        <translation>لە کاتی لێدانی فایلەکەدا هەڵەی %1 ڕوویدا.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>هەڵەیەکی نەناسراو ڕوویدا: %1-%2.</translation>
    </message>
</context>
<context>
    <name>LoadingOverlay</name>
    <message>
        <source>Network Help</source>
        <translation>ڕێنمایی تۆڕ</translation>
    </message>
</context>
<context>
    <name>HeadBar</name>
    <message>
        <source>Always on Top</source>
        <translation>هەمیشە لە سەرەوە</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>بچووککردنەوە</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>گەورەکردن</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>قەبارەی ئاسایی</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>پڕ بە شاشە</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>دەرچوون</translation>
    </message>
</context>
<context>
    <name>IdleScreen</name>
    <message>
        <source>Version </source>
        <translation>وەشانی </translation>
    </message>
</context>
<context>
    <name>PlaybackArea</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>پیشاندان/شاردنەوەی لاتەنیشت</translation>
    </message>
</context>
<context>
    <name>FootBar</name>
    <message>
        <source>Play/Pause</source>
        <translation>لێدان/وەستان</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>کردنەوەی لاتەنیشت</translation>
    </message>
    <message>
        <source>Seek</source>
        <translation>گواستنەوە لە کاتدا</translation>
    </message>
</context>
<context>
    <name>VolumeControl</name>
    <message>
        <source>Mute/Unmute</source>
        <translation>بێدەنگکردن/دەنگدارکردن</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>بەرزیی دەنگ</translation>
    </message>
</context>
<context>
    <name>PanelPage</name>
    <message>
        <source>Back to Courses</source>
        <translation>گەڕانەوە بۆ خولەکان</translation>
    </message>
</context>
<context>
    <name>SearchPane</name>
    <message>
        <source>Search</source>
        <translation>گەڕان</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>داخستنی گەڕان</translation>
    </message>
</context>
<context>
    <name>LibraryPage</name>
    <message>
        <source>Courses List</source>
        <translation>لیستی خولەکان</translation>
    </message>
    <message>
        <source>Scheduled Downloads</source>
        <translation>داگرتنە خشتەبۆکراوەکان</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>زیادکردنی خول</translation>
    </message>
    <message>
        <source>Library Empty.</source>
        <translation>هێشتا هیچ خولێک زیاد نەکراوە. «زیادکردنی خول» دابگرە و بەستەری خولەکە لە پەڕەی خولەکە لە ماڵپەڕەکە دابنێ، یان ناسنامەی کتێبخانە و ناسنامەی خولەکە بنووسە.</translation>
    </message>
</context>
<context>
    <name>LibraryRow</name>
    <message>
        <source>Support Page</source>
        <translation>پەڕەی پشتگیریی پاکێج</translation>
    </message>
    <message>
        <source>Download Page</source>
        <translation>پەڕەی داگرتن</translation>
    </message>
    <message>
        <source>Show Storage Location</source>
        <translation>پیشاندانی شوێنی پاشەکەوت</translation>
    </message>
    <message>
        <source>Change Storage Location</source>
        <translation>گۆڕینی شوێنی پاشەکەوت</translation>
    </message>
    <message>
        <source>Choose New Location</source>
        <translation>هەڵبژاردنی شوێنی نوێ</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>لەبەرگرتنەوە</translation>
    </message>
    <message>
        <source>Delete Files</source>
        <translation>سڕینەوەی فایلەکان</translation>
    </message>
    <message>
        <source>Delete Course</source>
        <translation>سڕینەوەی خول</translation>
    </message>
    <message>
        <source>Delete %1 Files?</source>
        <translation>دڵنیایت کە دەتەوێت فایلەکانی %1 بسڕیتەوە؟</translation>
    </message>
    <message>
        <source>Delete %1 Course?</source>
        <translation>سڕینەوەی خولەکە فایلەکانی ناسڕێتەوە. دڵنیایت کە دەتەوێت %1 بسڕیتەوە؟</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
        <source>Folder %1 Not Deleted.</source>
        <translation>بوخچەی %1 نەسڕایەوە: ئەمە بوخچەی تایبەتی ئەم خولە نییە (ڕێڕەوی بەتاڵ، ڕەگی درایڤ یان بوخچەی ماڵەوەت).</translation>
    </message>
</context>
<context>
    <name>AddCourseForm</name>
    <message>
        <source>Add Course</source>
        <translation>زیادکردنی خول</translation>
    </message>
    <message>
        <source>Course Link</source>
        <translation>بەستەری پەڕەی خولەکە لە ماڵپەڕەکە</translation>
    </message>
    <message>
        <source>Or Ids</source>
        <translation>یان دوو ناسنامەی خولەکە</translation>
    </message>
    <message>
        <source>Library Id</source>
        <translation>ناسنامەی کتێبخانە</translation>
    </message>
    <message>
        <source>Course Id</source>
        <translation>ناسنامەی خول</translation>
    </message>
    <message>
        <source>Storage Folder</source>
        <translation>بوخچەی فایلەکانی خول</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>هەڵبژاردن</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>زیادکردن</translation>
    </message>
    <message>
        <source>No Course.</source>
        <translation>بەستەری خولەکە دابنێ یان ناسنامەی کتێبخانە و ناسنامەی خولەکە بنووسە.</translation>
    </message>
    <message>
        <source>Bad Link.</source>
        <translation>ئەمە بەستەری خولێکی ماڵپەڕەکە نییە. پەڕەی خولەکە لە ماڵپەڕەکە بکەرەوە و ناونیشانەکەی کۆپی بکە.</translation>
    </message>
    <message>
        <source>Bad Ids.</source>
        <translation>هەر ناسنامەیەک ڕێک ٢٤ پیتە: ژمارەکانی 0 تا 9 و پیتەکانی a تا f.</translation>
    </message>
    <message>
        <source>Bad Folder.</source>
        <translation>بوخچەیەکی تایبەت بۆ خولەکە هەڵبژێرە، نە ڕەگی درایڤ و نە بوخچەی ماڵەوەت؛ چونکە سڕینەوەی فایلەکانی خول ئەم بوخچەیە دەسڕێتەوە.</translation>
    </message>
    <message>
        <source>Folder %1 Failed.</source>
        <translation>بوخچەی %1 دروست نەکرا.</translation>
    </message>
    <message>
        <source>Course Exists.</source>
        <translation>ئەم خولە پێشتر لە لیستی خولەکاندا هەیە.</translation>
    </message>
    <message>
        <source>Add Failed %1.</source>
        <translation>خولەکە پاشەکەوت نەکرا: %1</translation>
    </message>
</context>
<context>
    <name>MediaRow</name>
    <message>
        <source>Add to Download List</source>
        <translation>زیادکردن بۆ لیستی داگرتن</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>سڕینەوەی فایل</translation>
    </message>
    <message>
        <source>Delete %1 File?</source>
        <translation>دڵنیایت کە دەتەوێت فایلی %1 بسڕیتەوە؟</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>هەڵوەشاندنەوە</translation>
    </message>
</context>
<context>
    <name>ExamOverlay</name>
    <message>
        <source>Start Exam</source>
        <translation>دەستپێکردنی تاقیکردنەوە</translation>
    </message>
    <message>
        <source>End Exam</source>
        <translation>کۆتاییهێنان بە تاقیکردنەوە</translation>
    </message>
    <message>
        <source>Passed Badge</source>
        <translation>تێپەڕێنراوە</translation>
    </message>
    <message>
        <source>Prerequisite Badge</source>
        <translation>پێشمەرجی بابەتەکانی دواتر</translation>
    </message>
    <message>
        <source>Mark Badge %1</source>
        <translation>کەمترین ڕێژەی ڕاست: %1</translation>
    </message>
    <message>
        <source>Time Badge %1</source>
        <translation>ماوەی تاقیکردنەوە: %1</translation>
    </message>
    <message>
        <source>Wait Badge %1</source>
        <translation>دووبارە بەشداریکردن: %1</translation>
    </message>
    <message>
        <source>%1 Minute</source>
        <translation>%1 خولەک</translation>
    </message>
    <message>
        <source>%1 Minutes</source>
        <translation>%1 خولەک</translation>
    </message>
    <message>
        <source>%1 Hour</source>
        <translation>%1 کاتژمێر</translation>
    </message>
    <message>
        <source>%1 Hours</source>
        <translation>%1 کاتژمێر</translation>
    </message>
    <message>
        <source>%1 Day</source>
        <translation>%1 ڕۆژ</translation>
    </message>
    <message>
        <source>%1 Days</source>
        <translation>%1 ڕۆژ</translation>
    </message>
    <message>
        <source>Exam Server Failed.</source>
        <translation>پەیوەندی لەگەڵ ڕاژەکار دروست نەبوو.</translation>
    </message>
    <message>
        <source>Exam Time Over.</source>
        <translation>کاتی تاقیکردنەوە تەواو بوو.</translation>
    </message>
    <message>
        <source>Exam Passed %1 %2.</source>
        <translation>وەڵامی ڕاست بۆ %1 لە %2 پرسیار، کەمترین نمرە بەدەست هات.</translation>
    </message>
    <message>
        <source>Exam Failed %1 %2.</source>
        <translation>وەڵامی ڕاست بۆ %1 لە %2 پرسیار، کەمترین نمرە بەدەست نەهات.</translation>
    </message>
    <message>
        <source>Retake After %1</source>
        <translation>دووبارە بەشداریکردن لە تاقیکردنەوە دوای: %1</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Error %1 while downloading from %2</source>
        <translation>هەڵەی %1 لە کاتی داگرتن لە %2</translation>
    </message>
</context>
<context>
    <name>DownloadsPage</name>
    <message>
        <source>Download List</source>
        <translation>لیستی داگرتن</translation>
    </message>
    <message>
        <source>Reset Errors</source>
        <translation>ڕێکخستنەوەی هەڵەکان</translation>
    </message>
    <message>
        <source>Pause/Download</source>
        <translation>وەستان/داگرتن</translation>
    </message>
    <message>
        <source>Downloads Help</source>
        <translation>ڕێنمایی داگرتن</translation>
    </message>
    <message>
        <source>Downloads Empty.</source>
        <translation>&lt;b&gt;هیچ فایلێک بۆ لیستی داگرتن زیاد نەکراوە.&lt;/b&gt;&lt;br&gt;بۆ زیادکردنی فایلێک بۆ لیستی داگرتن، کرتەی ڕاستی لەسەر بکە و «زیادکردن بۆ لیستی داگرتن» هەڵبژێرە.</translation>
    </message>
    <message>
        <source>Downloads Off.</source>
        <translation>&lt;b&gt;داگرتنی خشتەبۆکراو ناچالاکە.&lt;/b&gt;&lt;br&gt;بۆ چالاککردنی داگرتنی خشتەبۆکراو، کاتی دەستپێک و کۆتایی داگرتن لە ڕێکخستنەکانی بەرنامەکەدا دیاری بکە.</translation>
    </message>
</context>
<context>
    <name>DownloadRow</name>
    <message>
        <source>Delete</source>
        <translation>سڕینەوە لە لیستی داگرتن</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>بۆشایی پێویست لەسەر دیسک نەبوو بۆ پاشەکەوتکردنی فایلەکە.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>لە کاتی کردنەوەی فایلەکەدا هەڵەی %1 ڕوویدا.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>لە کاتی نووسینی فایلەکەدا هەڵەی %1 ڕوویدا.</translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>Settings</source>
        <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>Settings Help</source>
        <translation>ڕێنمایی ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>ڕێکخستنە گشتییەکان</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>زمان</translation>
    </message>
    <message>
        <source>Continue Playback</source>
        <translation>درێژەدان بە لێدان لە دوایین شوێن لە کاتی دەستپێکردنی ڤیدیۆ</translation>
    </message>
    <message>
        <source>Pause on Focus Lost</source>
        <translation>وەستان و درێژەدان بە لێدان بە گۆڕانی فۆکەسی پەنجەرە</translation>
    </message>
    <message>
        <source>Night Download</source>
        <translation>داگرتنی شەوانە</translation>
    </message>
    <message>
        <source>From</source>
        <translation>لە کاتژمێر</translation>
    </message>
    <message>
        <source>Till</source>
        <translation>تا کاتژمێر</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>ناچالاک</translation>
    </message>
    <message>
        <source>Dl Warn.</source>
        <translation>بەرنامەکە دەبێت لەم ماوەیەدا کراوە بێت.</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>ڕێکخستنەکانی تۆڕ</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>بافەر</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>مێگابایت</translation>
    </message>
    <message>
        <source>Download Low Complexity File</source>
        <translation>داگرتنی فایلی کەمئاڵۆز</translation>
    </message>
    <message>
        <source>Video Settings</source>
        <translation>ڕێکخستنەکانی ڤیدیۆ</translation>
    </message>
    <message>
        <source>Render Video Using GPU</source>
        <translation>پیشاندانی ڤیدیۆ بە پرۆسێسەری گرافیک</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>کوالیتی</translation>
    </message>
    <message>
        <source>High</source>
        <translation>بەرز</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>مامناوەند</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>نزم</translation>
    </message>
    <message>
        <source>Audio Settings</source>
        <translation>ڕێکخستنەکانی دەنگ</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>دەرچە</translation>
    </message>
    <message>
        <source>Sample Type</source>
        <translation>جۆری نموونە</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>ڕێژەی نموونەوەرگرتن</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>خۆکار</translation>
    </message>
    <message>
        <source>Mono Audio</source>
        <translation>دەنگی تاککەناڵ</translation>
    </message>
    <message>
        <source>Amplify Audio</source>
        <translation>بەهێزکردنی دەنگ</translation>
    </message>
    <message>
        <source>Reset Database</source>
        <translation>ڕێکخستنەوەی بنکەی زانیاریی بەرنامە</translation>
    </message>
    <message>
        <source>Reset Database?</source>
        <translation>ڕێکخستنەوەی بەرنامە هەموو خولە تۆمارکراوەکان دەسڕێتەوە، بەڵام فایلەکان ناسڕێتەوە. دڵنیایت لە ڕێکخستنەوەی بەرنامەکە؟</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
        <source>GPU Change Restart.</source>
        <translation>دوای دەستپێکردنەوەی بەرنامەکە، ڤیدیۆ بە پرۆسێسەری گرافیک پیشان دەدرێت. ئێستا بەرنامەکە دەستپێدەکەیتەوە؟</translation>
    </message>
    <message>
        <source>Language Change Restart.</source>
        <translation>زمانی بەرنامەکە دوای دەستپێکردنەوە دەگۆڕێت. ئێستا بەرنامەکە دەستپێدەکەیتەوە؟</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>دواتر</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>دەستپێکردنەوە</translation>
    </message>
</context>
<context>
    <name>RateControl</name>
    <message>
        <source>Playback Rate</source>
        <translation>خێرایی لێدان</translation>
    </message>
</context>
<context>
    <name>ContentRow</name>
    <message>
        <source>Video</source>
        <translation>ڤیدیۆ</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>دەنگ</translation>
    </message>
    <message>
        <source>Text Page</source>
        <translation>لاپەڕەی دەق</translation>
    </message>
    <message>
        <source>File Page</source>
        <translation>لاپەڕەی فایل</translation>
    </message>
    <message>
        <source>Exam</source>
        <translation>تاقیکردنەوە</translation>
    </message>
    <message>
        <source>Locked</source>
        <translation>داخراو</translation>
    </message>
    <message>
        <source>Passed</source>
        <translation>تێپەڕێنراوە</translation>
    </message>
</context>
</TS>
