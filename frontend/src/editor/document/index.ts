export * from './types';
export * from './reader';
export * from './writer';
export * from './ids';
export * from './fileName';
