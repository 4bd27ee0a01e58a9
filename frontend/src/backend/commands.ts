// One thin function per command the page uses: each builds the argument object (and converts bytes)
// and nothing else. No retries, time limits or caching.
import { arrayToBytes, bytesToArray } from './bytes';
import type {
  AppConfig,
  AppReleaseCheck,
  DiagnosticLogPaths,
  EngineWarmupStatus,
  ProjectRecord,
  RuntimeInstallProgress,
  RuntimeSetupStatus,
  SaveDialogFilter,
  SaveMode,
  TranslationTask,
} from './records';
import { invokeCommand } from './shell';

export type StatusFilterWord = 'all' | 'running' | 'queued' | 'completed' | 'failed' | 'paused';

export interface CloudTaskItem {
  fileName: string;
  filePath?: string;
  sourceLang: string;
  targetLang: string;
  modelKey: string;
  ignoreProduct: boolean;
  accessToken: string;
  imageBytes: Uint8Array;
}

// Leaves out keys whose value the caller does not have: only statusFilter is ever sent as null.
function given<T extends Record<string, unknown>>(args: T): Partial<T> {
  return Object.fromEntries(Object.entries(args).filter(([, value]) => value !== undefined && value !== null)) as Partial<T>;
}

export function statusFilterArgument(filter: StatusFilterWord): string | null {
  return filter === 'all' ? null : filter;
}

export const createTranslationTaskFromPath = (filePath: string, sourceLang: string, targetLang: string) =>
  invokeCommand<TranslationTask>('create_translation_task_from_path', { request: { filePath, sourceLang, targetLang } });

export const createBatchTranslationTasks = (filePaths: string[], sourceLang: string, targetLang: string, saveMode: SaveMode, outputDir?: string | null) =>
  invokeCommand<TranslationTask[]>('create_batch_translation_tasks', {
    request: given({ filePaths, sourceLang, targetLang, saveMode, outputDir }),
  });

export const createCloudTranslationTasks = (items: CloudTaskItem[], saveMode?: SaveMode, outputDir?: string | null) =>
  invokeCommand<TranslationTask[]>('create_cloud_translation_tasks', {
    request: given({
      items: items.map((item) => given({ ...item, imageBytes: bytesToArray(item.imageBytes) })),
      saveMode,
      outputDir,
    }),
  });

export const getTranslationTask = (taskId: string) => invokeCommand<TranslationTask | null>('get_translation_task', { taskId });
export const listTranslationTasks = (limit = 50) => invokeCommand<TranslationTask[]>('list_translation_tasks', { limit });
export const pauseTranslationTask = (taskId: string) => invokeCommand<null>('pause_translation_task', { taskId });
export const resumeTranslationTask = (taskId: string) => invokeCommand<null>('resume_translation_task', { taskId });
export const retryTranslationTask = (taskId: string) => invokeCommand<null>('retry_translation_task', { taskId });
export const deleteTranslationTask = (taskId: string) => invokeCommand<null>('delete_translation_task', { taskId });
export const pauseTranslationTasks = (filter: StatusFilterWord) =>
  invokeCommand<number>('pause_translation_tasks', { statusFilter: statusFilterArgument(filter) });
export const resumeTranslationTasks = (filter: StatusFilterWord) =>
  invokeCommand<number>('resume_translation_tasks', { statusFilter: statusFilterArgument(filter) });
export const clearTranslationTasks = (filter: StatusFilterWord) =>
  invokeCommand<number>('clear_translation_tasks', { statusFilter: statusFilterArgument(filter) });

export const listProjects = (limit = 50) => invokeCommand<ProjectRecord[]>('list_projects', { limit });
export const getProject = (projectId: string) => invokeCommand<ProjectRecord | null>('get_project', { projectId });
export const getProjectForTask = (taskId: string) => invokeCommand<ProjectRecord | null>('get_project_for_task', { taskId });
export const readProject = (projectId: string) => invokeCommand<string>('read_project', { projectId });
export const saveProject = (projectId: string, projectJson: string, coverPngBytes?: Uint8Array) =>
  invokeCommand<ProjectRecord>('save_project', given({ projectId, projectJson, coverPngBytes: coverPngBytes && bytesToArray(coverPngBytes) }));
export const deleteProject = (projectId: string) => invokeCommand<null>('delete_project', { projectId });

export const getAppConfig = () => invokeCommand<AppConfig>('get_app_config');
export const setAppConfig = (config: AppConfig) => invokeCommand<AppConfig>('set_app_config', { config });
export const syncUiLanguageCommand = (language: string) => invokeCommand<string>('sync_ui_language', { language });
export const appendDiagnosticLog = (category: string, message: string) => invokeCommand<null>('append_diagnostic_log', { category, message });
export const getDiagnosticLogPathsCommand = () => invokeCommand<DiagnosticLogPaths>('get_diagnostic_log_paths');

export const getRuntimeSetupState = () => invokeCommand<RuntimeSetupStatus>('get_runtime_setup_state');
export const startRuntimeBundleDownload = () => invokeCommand<unknown>('start_runtime_bundle_download');
export const getRuntimeBundleDownloadProgress = () => invokeCommand<RuntimeInstallProgress>('get_runtime_bundle_download_progress');
export const startPythonServices = () => invokeCommand<unknown>('start_python_services');
export const getEngineWarmupStatus = () => invokeCommand<EngineWarmupStatus>('get_engine_warmup_status');
export const isTranslationRuntimeReady = () => invokeCommand<boolean>('is_translation_runtime_ready');
export const checkAppRelease = () => invokeCommand<AppReleaseCheck>('check_app_release');

export const remapDataDirPathCommand = (path: string) => invokeCommand<string>('remap_data_dir_path', { path });
export const readDataDirFileCommand = async (path: string) => arrayToBytes(await invokeCommand<number[]>('read_data_dir_file', { path }));
export const writeDataDirFile = (path: string, bytes: Uint8Array) =>
  invokeCommand<string>('write_data_dir_file', { path, bytes: bytesToArray(bytes) });

export const pickSecurityScopedImageFiles = (multiple = true) => invokeCommand<string[]>('pick_security_scoped_image_files', { multiple });
export const pickSecurityScopedDirectory = () => invokeCommand<string | null>('pick_security_scoped_directory');
export const readSecurityScopedFile = async (path: string) => arrayToBytes(await invokeCommand<number[]>('read_security_scoped_file', { path }));
export const saveSecurityScopedBytes = (bytes: Uint8Array, defaultName: string, filters: SaveDialogFilter[]) =>
  invokeCommand<string | null>('save_security_scoped_bytes', { bytes: bytesToArray(bytes), defaultName, filters });
export const openFilesAndFoldersPrivacySettings = () => invokeCommand<null>('open_files_and_folders_privacy_settings');
export const downloadUrlToLocal = (url: string, destination: string) => invokeCommand<unknown>('download_url_to_local', { url, destination });
export const inpaintImageLocal = (imagePath: string, maskPath: string, outputPath: string, model: string) =>
  invokeCommand<string>('inpaint_image_local', { imagePath, maskPath, outputPath, model });
